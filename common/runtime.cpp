// The module-call run-time: the one registry of loaded modules of a process.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/cp1252.h"
#include "common/module_call.h"
#include "common/module_call_testing.h"

namespace modcall {

// Never equal to the load id 0 of an empty handle.
const LoadState detail::no_module{UINT64_MAX};

namespace detail {
bool trace_on = false;
}

namespace {

struct LoadedModule {
  LoadState state;  // load_id 0 while not loaded
  void* library;
  void* entry;
  std::string name;  // as it was first called, trailing spaces dropped
  // For a COBOL module, libcob's cob_cancel and the entry to cancel; see
  // "COBOL modules" below.
  void (*cobol_cancel)(const char*) = nullptr;
  std::string cobol_entry;
};

namespace cobol {
void adopt(LoadedModule& m, const char* entry);
void cancel(LoadedModule& m) noexcept;
}  // namespace cobol

// A list of module roots: the text as given, and the directories in it, in
// the order they are searched.
struct Roots {
  std::string text;
  std::vector<std::string> dirs;
  std::size_t longest = 0;

  // Directories separated by ':'; an empty one is skipped.
  void split(std::string_view list) {
    text = list;
    dirs.clear();
    longest = 0;
    for (std::string_view rest = list; !rest.empty();) {
      const auto colon = rest.find(':');
      add(rest.substr(0, colon));
      rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
    }
  }
  void add(std::string_view dir) {
    if (dir.empty()) return;
    dirs.emplace_back(dir);
    longest = std::max(longest, dir.size());
  }
};

// Everything the run-time keeps for the process, but for detail::trace_on,
// which the callers' inline code reads and which is set with trace_file.
struct State {
  // The environment can switch the trace on for any host.
  State() {
    if (const char* path = std::getenv("APP_MODULE_TRACE"); path && *path) open_trace(path);
  }
  void open_trace(const char* path);
  void renew_load_ids();

  // Keyed by the module's file relative to the roots, so that a module is
  // found whichever root it was loaded from. Records are never removed, so
  // handles that point at them stay valid as pointers and only go stale.
  std::map<std::string, std::unique_ptr<LoadedModule>, std::less<>> registry;
  std::uint64_t next_load_id = 1;
  Roots given;         // by set_module_root; no directory when none is given
  Roots from_env;      // APP_MODULE_ROOT as last read
  Roots from_library;  // the directory of this library
  std::FILE* trace_file = nullptr;
  // Plain storage, so that a signal handler can take a hook from it.
  void (*fatal_hooks[8])() noexcept = {};
  std::sig_atomic_t fatal_hook_count = 0;
};

State state;

// A name mapped to its file relative to the roots, and its entry. Built in
// fixed buffers so that a call through the path field allocates nothing.
struct MappedName {
  char relative[PATH_MAX + 64];
  std::size_t relative_len;
  char entry[48];
};

// A file under one of the roots.
struct RootedFile {
  char path[PATH_MAX + 64];
  std::size_t len;
};

bool safe_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == '\\';
}

// Checks and maps a name's relative part; false for anything but a plain
// relative module name, or one whose file would not fit under the longest
// root.
bool map_relative(std::string_view name, std::size_t longest_root, MappedName& out) {
  name = app::without_trailing_spaces(name);
  if (name.empty()) return false;
  for (const char c : name)
    if (!safe_byte(c)) return false;  // also refuses '/', ':' and spaces
  std::string_view last;
  for (std::string_view rest = name;;) {
    const auto sep = rest.find('\\');
    const auto part = rest.substr(0, sep);
    if (part.empty() || part == "." || part == "..") return false;
    if (sep == std::string_view::npos) {
      last = part;
      break;
    }
    rest.remove_prefix(sep + 1);
  }
  constexpr std::string_view dll = ".DLL";
  const bool has_dll = name.ends_with(dll);
  const auto stem = has_dll ? last.substr(0, last.size() - dll.size()) : last;
  const auto rel = has_dll ? name.substr(0, name.size() - dll.size()) : name;
  if (stem.empty() || stem.size() >= sizeof out.entry ||
      longest_root + 1 + rel.size() + 4 > sizeof(RootedFile::path))
    return false;

  std::size_t n = 0;
  for (const char c : rel) out.relative[n++] = c == '\\' ? '/' : c;
  for (const char c : std::string_view(".so")) out.relative[n++] = c;
  out.relative[n] = '\0';
  out.relative_len = n;
  std::memcpy(out.entry, stem.data(), stem.size());
  out.entry[stem.size()] = '\0';
  return true;
}

// The roots in force: those given by the host, else APP_MODULE_ROOT, else
// the directory of this library. A list with no directory in it counts as
// not given.
const Roots& roots() {
  if (!state.given.dirs.empty()) return state.given;
  if (const char* env = std::getenv("APP_MODULE_ROOT"); env && *env) {
    if (state.from_env.text != env) state.from_env.split(env);
    if (!state.from_env.dirs.empty()) return state.from_env;
  }
  if (state.from_library.dirs.empty()) {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&module_root), &info);
    std::string_view lib = info.dli_fname ? info.dli_fname : "./";
    // One directory, whatever its name holds.
    const auto dir = lib.substr(0, lib.rfind('/'));
    state.from_library.text = dir;
    state.from_library.dirs.assign(1, std::string(dir));
    state.from_library.longest = dir.size();
  }
  return state.from_library;
}

void join(std::string_view dir, std::string_view relative, RootedFile& out) {
  std::size_t n = 0;
  for (const char c : dir) out.path[n++] = c;
  out.path[n++] = '/';
  for (const char c : relative) out.path[n++] = c;
  out.path[n] = '\0';
  out.len = n;
}

// The file for a relative path: under the first root that has it, or else
// under the first root, where a failure to load it will name it.
void locate(std::string_view relative, RootedFile& out) {
  const Roots& r = roots();
  if (r.dirs.size() > 1) {
    for (const std::string& dir : r.dirs) {
      join(dir, relative, out);
      if (access(out.path, F_OK) == 0) return;
    }
  }
  join(r.dirs.front(), relative, out);
}

bool map_name(std::string_view name, MappedName& out) {
  return map_relative(name, roots().longest, out);
}

void trace_text(const char* what, std::string_view name, std::string_view detail) {
  if (!detail::trace_on) return;
  std::string line = what;
  line += ' ';
  line += app::without_trailing_spaces(name);
  if (!detail.empty()) {
    line += ' ';
    line += detail;
  }
  line += '\n';
  detail::trace_call({line.data(), line.size()}, false, nullptr, 0, 0);
}

// The loaded module for a mapped name, loading it if it is not loaded.
// nullptr when the file cannot be loaded or has no such entry; `file` then
// names the file that was tried.
LoadedModule* load(std::string_view name, const MappedName& mapped, RootedFile& file,
                   const char** why) {
  const std::string_view relative(mapped.relative, mapped.relative_len);
  auto it = state.registry.find(relative);
  if (it != state.registry.end() && it->second->state.load_id != 0) return it->second.get();

  locate(relative, file);
  void* library = dlopen(file.path, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    *why = dlerror();
    return nullptr;
  }
  void* entry = dlsym(library, mapped.entry);
  if (entry == nullptr) {
    *why = "the file has no entry of that name";
    dlclose(library);
    return nullptr;
  }
  if (it == state.registry.end()) {
    auto record = std::make_unique<LoadedModule>();
    record->name = app::without_trailing_spaces(name);
    it = state.registry.emplace(std::string(relative), std::move(record)).first;
  }
  LoadedModule& m = *it->second;
  m.library = library;
  m.entry = entry;
  cobol::adopt(m, mapped.entry);
  m.state.load_id = state.next_load_id++;
  trace_text("load", name, {file.path, file.len});
  return &m;
}

void release(LoadedModule& m, std::string_view name) {
  m.state.load_id = 0;
  m.entry = nullptr;
  cobol::cancel(m);
  dlclose(m.library);
  m.library = nullptr;
  trace_text("unload", name, "");
}

// While the trace is on, handles stay empty, so that every call by a
// literal name takes the resolving path, which traces it.
void record(Handle& handle, const LoadedModule& m) {
  handle = detail::trace_on ? Handle{} : Handle{&m.state, m.state.load_id, m.entry};
}

// Every handle recorded so far goes stale; the modules stay loaded, and the
// next call through each handle resolves again.
void State::renew_load_ids() {
  for (auto& [file, m] : registry)
    if (m->state.load_id != 0) m->state.load_id = next_load_id++;
}

}  // namespace

std::string module_root() { return roots().text; }

void set_module_root(std::string_view r) { state.given.split(app::without_trailing_spaces(r)); }

std::string file_under_roots(std::string_view relative) {
  const Roots& r = roots();
  const auto under = [&](const std::string& dir) { return dir + '/' + std::string(relative); };
  if (r.dirs.size() > 1) {
    for (const std::string& dir : r.dirs)
      if (std::string file = under(dir); access(file.c_str(), F_OK) == 0) return file;
  }
  return under(r.dirs.front());
}

std::optional<std::string> file_for(std::string_view name) {
  MappedName mapped;
  if (!map_name(name, mapped)) return std::nullopt;
  RootedFile file;
  locate({mapped.relative, mapped.relative_len}, file);
  return std::string(file.path, file.len);
}

namespace {

void run_fatal_hooks() noexcept {
  while (state.fatal_hook_count > 0) {
    const auto hook = state.fatal_hooks[--state.fatal_hook_count];
    hook();
  }
}

}  // namespace

void at_fatal_end(void (*hook)() noexcept) noexcept {
  if (state.fatal_hook_count < static_cast<std::sig_atomic_t>(std::size(state.fatal_hooks)))
    state.fatal_hooks[state.fatal_hook_count++] = hook;
}

void fatal_end(std::string_view line) noexcept {
  run_fatal_hooks();
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::_Exit(EXIT_FAILURE);
}

void* resolve_literal(std::string_view name, CallTableEntry& entry) {
  char line[2 * PATH_MAX + 256];
  MappedName mapped;
  if (!map_name(name, mapped)) {
    std::snprintf(line, sizeof line, "modcall: \"%.*s\" is not a valid module name",
                  static_cast<int>(name.size()), name.data());
    fatal_end(line);
  }
  RootedFile file;
  const char* why = "";
  const LoadedModule* m = load(name, mapped, file, &why);
  if (m == nullptr) {
    std::snprintf(line, sizeof line, "modcall: cannot call module \"%.*s\": file %s: %s",
                  static_cast<int>(name.size()), name.data(), file.path, why);
    fatal_end(line);
  }
  record(entry.handle, *m);
  return m->entry;
}

void* resolve_path(const app::Chars<40>& name, PathCallEntry& entry) {
  entry.name = name;
  MappedName mapped;
  RootedFile file;
  const char* why = "";
  const LoadedModule* m =
      map_name(name.view(), mapped) ? load(name.view(), mapped, file, &why) : nullptr;
  if (m == nullptr) {
    entry.handle = {};
    trace_text("skip", name.view(), "(no such module)");
    return nullptr;
  }
  record(entry.handle, *m);
  return m->entry;
}

void unload(std::string_view name) noexcept {
  MappedName mapped;
  if (!map_name(name, mapped)) return;
  const auto it = state.registry.find(std::string_view(mapped.relative, mapped.relative_len));
  if (it == state.registry.end() || it->second->state.load_id == 0) return;
  release(*it->second, name);
}

void unload(const app::Chars<40>& name) noexcept { unload(name.view()); }

void testing::unload_all() noexcept {
  for (auto& [relative, m] : state.registry)
    if (m->state.load_id != 0) release(*m, m->name);
}

// ---- COBOL modules ----
//
// A module built by GnuCOBOL uses libcob, which must be initialised before
// the module's first call unless the module was built with -fimplicit-init,
// and which keeps a table entry for every COBOL program that has run, with a
// pointer to the program's cancel code. So, for a module that uses libcob:
// libcob is initialised here when no one in the process has done it yet;
// it stays loaded for the rest of the process (its signal handlers and
// tables must not go when the module that brought it in is unloaded); and
// before the module's file is unloaded, cob_cancel drops the program from
// libcob's tables and frees its storage, so that a later STOP RUN, CANCEL or
// signal never reaches unmapped code. libcob is never torn down here:
// cob_tidy belongs to the COBOL main program, if there is one. Nothing here
// links libcob: a process that never loads a COBOL module never loads it.

namespace {
namespace cobol {

template <class Function>
Function* find(void* library, const char* name) {
  return reinterpret_cast<Function*>(dlsym(library, name));
}

// A module uses libcob when libcob is among the files it was loaded with:
// looking a symbol up through a module's handle searches the module and its
// dependencies only, not the rest of the process.
void adopt(LoadedModule& m, const char* entry) {
  m.cobol_cancel = nullptr;
  const auto init = find<void(int, char**)>(m.library, "cob_init");
  if (init == nullptr) return;
  // One more reference that is never dropped, and libcob marked never to
  // be unloaded; taking it again for a later module changes nothing.
  Dl_info libcob{};
  if (dladdr(reinterpret_cast<void*>(init), &libcob) != 0 && libcob.dli_fname != nullptr)
    dlopen(libcob.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  // cob_init does nothing when it has run already; cob_is_initialized says
  // so first where libcob has it.
  const auto initialized = find<int()>(m.library, "cob_is_initialized");
  if (initialized == nullptr || initialized() == 0) init(0, nullptr);
  m.cobol_cancel = find<void(const char*)>(m.library, "cob_cancel");
  if (m.cobol_cancel != nullptr) m.cobol_entry = entry;
}

// libcob knows a program by its PROGRAM-ID, which is the module's entry; a
// program that never ran is not in its tables, and the cancel does nothing.
void cancel(LoadedModule& m) noexcept {
  if (m.cobol_cancel != nullptr) m.cobol_cancel(m.cobol_entry.c_str());
}

}  // namespace cobol
}  // namespace

// ---- call trace ----

namespace {

void append_field(std::string& line, const unsigned char* p, std::size_t width) {
  line += std::to_string(width);
  line += '"';
  for (std::size_t i = 0; i < width; ++i) {
    const unsigned char b = p[i];
    const auto c = cp1252::printable(b);
    if (b == '"' || b == '\\') {
      line += '\\';
      line += static_cast<char>(b);
    } else if (c) {
      cp1252::append_utf8(line, *c);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      line += hex;
    }
  }
  line += '"';
}

void State::open_trace(const char* path) {
  if (trace_file != nullptr && trace_file != stderr) std::fclose(trace_file);
  trace_file = std::fopen(path, "w");
  if (trace_file == nullptr)
    std::fprintf(stderr, "modcall: cannot write the call trace to %s\n", path);
  detail::trace_on = trace_file != nullptr;
  // Calls through handles recorded before the trace was on must be traced too.
  if (detail::trace_on) renew_load_ids();
}

}  // namespace

void set_trace_file(std::string_view path) { state.open_trace(std::string(path).c_str()); }

void detail::trace_call(std::string_view name, bool returning, const ArgView* args,
                        std::size_t count, ReturnCode rc) noexcept {
  if (state.trace_file == nullptr) return;
  try {
    std::string line;
    if (args == nullptr) {
      line = name;  // a load, unload or skip line, already formatted
    } else {
      line = returning ? "< " : "> ";
      line += app::without_trailing_spaces(name);
      if (returning) line += " rc=" + std::to_string(rc);
      for (std::size_t i = 0; i < count; ++i) {
        line += ' ';
        line += std::to_string(i + 1);
        line += ':';
        append_field(line, static_cast<const unsigned char*>(args[i].data), args[i].width);
      }
      line += '\n';
    }
    std::fwrite(line.data(), 1, line.size(), state.trace_file);
    std::fflush(state.trace_file);
  } catch (...) {
    // A trace line that cannot be built is dropped; the call goes on.
  }
}

}  // namespace modcall
