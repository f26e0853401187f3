// The loader: a module's file loaded by its mapped name, its entry found in
// its own file, what it declares of itself read from its notes, and the one
// registry of loaded modules of the process.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/byte_reader.h"
#include "common/module_call_testing.h"
#include "common/runtime_internal.h"

namespace modcall {

// Never equal to the load id 0 of an empty handle.
const LoadState detail::no_module{UINT64_MAX};

namespace internal {

void Reason::say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
}

namespace {

// Keyed by the module's file relative to the roots, so that a module is
// found whichever root it was loaded from. Records are never removed, so
// handles that point at them stay valid as pointers and only go stale.
struct Registry {
  std::map<std::string, std::unique_ptr<LoadedModule>, std::less<>> modules;
  std::uint64_t next_load_id = 1;
};

// Never destroyed: the line that names a module ending the process is
// written after the static objects are gone.
Registry& registry() {
  static Registry& r = *new Registry;
  return r;
}

// Files loaded ahead of any call (modcall::preload), each held by one
// reference of its own until the first load of its file takes that
// reference over. Never destroyed, as the registry.
struct Held {
  std::string path;
  void* library;
};
std::vector<Held>& held() {
  static std::vector<Held>& h = *new std::vector<Held>;
  return h;
}

// The first load of a preloaded file drops the preload's reference, so that
// the file is the loads' alone again: its unload unmaps it, and a load after
// that is a fresh one.
void take_over_held(std::string_view path) {
  auto& h = held();
  if (h.empty()) return;
  const auto it = std::ranges::find(h, path, &Held::path);
  if (it == h.end()) return;
  dlclose(it->library);
  h.erase(it);
}

// A loaded file as the loader placed it: its link map, and its program
// headers, through which its notes are found.
struct Image {
  const link_map* own = nullptr;
  std::span<const ElfW(Phdr)> headers;

  // The bytes of a segment as loaded.
  [[nodiscard]] ByteReader::Bytes bytes_of(const ElfW(Phdr) & ph) const {
    // The loader gives the image's base as a number.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    return {reinterpret_cast<const unsigned char*>(own->l_addr + ph.p_vaddr), ph.p_memsz};
  }
};

// The program headers in the file's own header, where its first segment
// maps it, as the link editor lays out every shared object; nothing when the
// mapping does not start with them.
std::span<const ElfW(Phdr)> headers_at(const void* map_start) {
  constexpr std::size_t first_page = 4096;
  ElfW(Ehdr) header;
  std::memcpy(&header, map_start, sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_phentsize != sizeof(ElfW(Phdr)) ||
      header.e_phoff + std::size_t{header.e_phnum} * sizeof(ElfW(Phdr)) > first_page)
    return {};
  return {reinterpret_cast<const ElfW(Phdr)*>(static_cast<const char*>(map_start) + header.e_phoff),
          header.e_phnum};
}

// The image of a file just loaded, provided `entry` lies in the file itself:
// dlsym also searches the libraries it depends on, and a file without the
// entry would hand out a function of theirs (`abort`, `puts`) under the
// entry's name.
bool own_image(void* library, void* entry, Image& image) {
  dl_find_object holder{};
  if (_dl_find_object(entry, &holder) != 0 || holder.dlfo_link_map == nullptr) return false;
  // The handle is the link map itself where the C library makes it so;
  // otherwise dlinfo says which link map the handle stands for.
  if (static_cast<void*>(holder.dlfo_link_map) != library) {
    link_map* own = nullptr;
    if (dlinfo(library, RTLD_DI_LINKMAP, &own) != 0 || own != holder.dlfo_link_map) return false;
  }
  image.own = holder.dlfo_link_map;
  image.headers = headers_at(holder.dlfo_map_start);
  if (image.headers.empty()) {
    const ElfW(Phdr)* headers = nullptr;
    const int count = dlinfo(library, RTLD_DI_PHDR, &headers);
    if (count > 0 && headers != nullptr) image.headers = {headers, static_cast<std::size_t>(count)};
  }
  return true;
}

// Why the loader refused a file: missing, out of reach or not to be opened,
// a directory, or else no module, as the loader says.
void explain_refused(const RootedFile& file, const char* loader_says, Reason& why) {
  struct stat st {};
  if (stat(file.path, &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      why.say("no such module: %s", file.path);
    else
      why.say("cannot open %s: %s", file.path, std::strerror(errno));
  } else if (S_ISDIR(st.st_mode)) {
    why.say("not a module: %s is a directory", file.path);
  } else if (const int fd = open(file.path, O_RDONLY | O_CLOEXEC); fd < 0) {
    why.say("cannot open %s: %s", file.path, std::strerror(errno));  // no descriptor left, say
  } else {
    close(fd);
    why.say("not a module: %s", loader_says ? loader_says : file.path);
  }
}

std::size_t padded(std::size_t n, std::size_t align) { return (n + align - 1) / align * align; }

// One note's description, for the notes the macros of module_call.h write.
void take_note(std::uint32_t type, ByteReader::Bytes desc, Declaration& found) {
  if (type == note::declaration && desc.size() == note::declaration_size) {
    ByteReader fields(desc);
    const auto count = fields.read<std::uint32_t>();
    const auto offset = fields.read<std::int32_t>();
    found.count = *count;
    // The counter's place is written relative to the word that holds it.
    found.running = reinterpret_cast<const unsigned*>(desc.data() + 4 + *offset);
  } else if (type == note::widths && desc.size() % 4 == 0) {
    found.widths = reinterpret_cast<const std::uint32_t*>(desc.data());
    found.width_count = desc.size() / 4;
  }
}

// The notes of one PT_NOTE segment, up to the first that does not fit.
void read_notes(ByteReader notes, std::size_t align, Declaration& found) {
  while (const auto header = notes.read<ElfW(Nhdr)>()) {
    const auto name = notes.take(padded(header->n_namesz, align));
    const auto desc = name ? notes.take(padded(header->n_descsz, align)) : std::nullopt;
    if (!desc) return;
    if (header->n_namesz == note::owner.size() &&
        std::memcmp(name->data(), note::owner.data(), note::owner.size()) == 0)
      take_note(header->n_type, desc->first(header->n_descsz), found);
  }
}

// What a module's file declares of itself (MODCALL_DECLARE and
// MODCALL_DECLARE_WIDTHS), read from the notes of its loaded image; nothing
// for a module that declares nothing.
Declaration declaration_of(const Image& image) {
  Declaration found;
  for (const auto& ph : image.headers)
    if (ph.p_type == PT_NOTE)
      read_notes(ByteReader(image.bytes_of(ph)), ph.p_align == 8 ? 8 : 4, found);
  return found;
}

// The file of a mapped name, loaded and checked for its own entry; nullptr,
// with the reason, when it is not a module or has no such entry.
void* open_module(std::string_view name, const MappedName& mapped, Image& image, void*& entry,
                  Reason& why) {
  RootedFile file;
  locate(mapped.relative_view(), file);
  void* library;
  {
    // A constructor that crashes is a crash in this module.
    const detail::CallingScope scope(name);
    library = dlopen(file.path, RTLD_NOW | RTLD_LOCAL);
  }
  if (library == nullptr) {
    explain_refused(file, dlerror(), why);
    return nullptr;
  }
  take_over_held({file.path, file.len});
  entry = dlsym(library, mapped.entry);
  if (entry == nullptr || !own_image(library, entry, image)) {
    why.say("no entry %s in %s", mapped.entry, file.path);
    dlclose(library);
    return nullptr;
  }
  trace_text("load", name, {file.path, file.len});
  return library;
}

}  // namespace

LoadedModule* loaded(const MappedName& mapped) {
  Registry& r = registry();
  const auto it = r.modules.find(mapped.relative_view());
  return it != r.modules.end() && it->second->loaded() ? it->second.get() : nullptr;
}

LoadedModule* load(std::string_view name, const MappedName& mapped, Reason& why,
                   LoadedModule** known) {
  Registry& r = registry();
  LoadedModule* record = known != nullptr ? *known : nullptr;
  if (record == nullptr) {
    const auto it = r.modules.find(mapped.relative_view());
    if (it != r.modules.end()) record = it->second.get();
  }
  if (known != nullptr) *known = record;
  if (record != nullptr && record->loaded()) return record;
  Image image;
  void* entry = nullptr;
  void* library = open_module(name, mapped, image, entry, why);
  if (library == nullptr) return nullptr;
  if (record == nullptr) {
    auto made = std::make_unique<LoadedModule>();
    made->name = app::without_trailing_spaces(name);
    record = made.get();
    r.modules.emplace(std::string(mapped.relative_view()), std::move(made));
  }
  if (known != nullptr) *known = record;
  LoadedModule& m = *record;
  m.library = library;
  m.entry = entry;
  m.declared = declaration_of(image);
  m.counts_itself = m.declared.running != nullptr;
  if (!m.counts_itself) m.declared.running = &m.own_calls;
  cobol::adopt(m, *image.own, mapped.entry);
  m.state.load_id = r.next_load_id++;
  return &m;
}

bool fit_for(const LoadedModule& m, CallShape shape, Reason& why) {
  if (m.declared.count >= 0 && static_cast<std::size_t>(m.declared.count) != shape.count) {
    why.say("declares %ld parameters; the call passes %zu", m.declared.count, shape.count);
    return false;
  }
  for (std::size_t i = 0; i < m.declared.width_count && i < shape.count; ++i) {
    if (m.declared.widths[i] != shape.widths[i]) {
      why.say("declares parameter %zu of %u bytes; the call passes %u", i + 1, m.declared.widths[i],
              shape.widths[i]);
      return false;
    }
  }
  if (m.running()) {
    why.say("running: its call has not returned");
    return false;
  }
  return true;
}

const char* name_counted_by(const unsigned* counter) noexcept {
  for (const auto& [file, m] : registry().modules)
    if (m->loaded() && m->declared.running == counter) return m->name.c_str();
  return nullptr;
}

void release(LoadedModule& m, std::string_view name) {
  if (m.running()) {
    trace_text("keep", name, "(running: its call has not returned)");
    return;
  }
  m.state.load_id = 0;
  m.entry = nullptr;
  m.declared = {};
  cobol::cancel(m);
  dlclose(m.library);
  m.library = nullptr;
  trace_text("unload", name, "");
}

void renew_load_ids() {
  Registry& r = registry();
  for (auto& [file, m] : r.modules)
    if (m->loaded()) m->state.load_id = r.next_load_id++;
}

}  // namespace internal

void preload(std::string_view name) noexcept {
  internal::MappedName mapped;
  if (!internal::map_name(name, mapped)) return;
  internal::RootedFile file;
  internal::locate(mapped.relative_view(), file);
  void* library;
  {
    const detail::CallingScope scope(name);
    library = dlopen(file.path, RTLD_NOW | RTLD_LOCAL);
  }
  if (library == nullptr) return;
  try {
    internal::held().push_back({std::string(file.path, file.len), library});
  } catch (...) {
    dlclose(library);
  }
}

void testing::unload_all() noexcept {
  for (auto& [relative, m] : internal::registry().modules)
    if (m->loaded()) internal::release(*m, m->name);
}

}  // namespace modcall
