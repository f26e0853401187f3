// The module-call run-time: the one registry of loaded modules of a process.
#include <dlfcn.h>
#include <limits.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "common/cp1252.h"
#include "common/module_call.h"

namespace modcall {

// Never equal to the load id 0 of an empty handle.
const LoadState detail::no_module{UINT64_MAX};

namespace {

struct LoadedModule {
  LoadState state;  // load_id 0 while not loaded
  void* library;
  void* entry;
};

// Keyed by the module's file; records are never removed, so handles that
// point at them stay valid as pointers and only go stale.
std::map<std::string, std::unique_ptr<LoadedModule>, std::less<>> registry;
std::uint64_t next_load_id = 1;
std::string explicit_root;

// A name mapped to its file: root + "/" + relative path. Built in a fixed
// buffer so that a call through the path field allocates nothing.
struct MappedName {
  char file[PATH_MAX + 64];
  std::size_t file_len;
  char entry[48];
};

bool safe_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == '\\';
}

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Checks and maps a name's relative part; false for anything but a plain
// relative module name.
bool map_relative(std::string_view name, std::string_view root, MappedName& out) {
  name = trim_right(name);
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
      root.size() + 1 + rel.size() + 4 > sizeof out.file)
    return false;

  std::size_t n = 0;
  for (const char c : root) out.file[n++] = c;
  out.file[n++] = '/';
  for (const char c : rel) out.file[n++] = c == '\\' ? '/' : c;
  for (const char c : std::string_view(".so")) out.file[n++] = c;
  out.file[n] = '\0';
  out.file_len = n;
  std::memcpy(out.entry, stem.data(), stem.size());
  out.entry[stem.size()] = '\0';
  return true;
}

const std::string& root() {
  static std::string from_library;
  if (!explicit_root.empty()) return explicit_root;
  if (const char* env = std::getenv("APP_MODULE_ROOT"); env && *env) {
    static std::string from_env;
    from_env = env;
    return from_env;
  }
  if (from_library.empty()) {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&module_root), &info);
    std::string_view lib = info.dli_fname ? info.dli_fname : "./";
    from_library = std::string(lib.substr(0, lib.rfind('/')));
  }
  return from_library;
}

void trace_text(const char* what, std::string_view name, std::string_view detail) {
  if (!detail::trace_on) return;
  std::string line = what;
  line += ' ';
  line += trim_right(name);
  if (!detail.empty()) {
    line += ' ';
    line += detail;
  }
  line += '\n';
  detail::trace_call({line.data(), line.size()}, false, nullptr, 0, 0);
}

// The loaded module for a mapped name, loading it if it is not loaded.
// nullptr when the file cannot be loaded or has no such entry.
LoadedModule* load(std::string_view name, const MappedName& mapped, const char** why) {
  const std::string_view file(mapped.file, mapped.file_len);
  auto it = registry.find(file);
  if (it != registry.end() && it->second->state.load_id != 0) return it->second.get();

  void* library = dlopen(mapped.file, RTLD_NOW | RTLD_LOCAL);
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
  if (it == registry.end())
    it = registry.emplace(std::string(file), std::make_unique<LoadedModule>()).first;
  LoadedModule& m = *it->second;
  m.library = library;
  m.entry = entry;
  m.state.load_id = next_load_id++;
  trace_text("load", name, file);
  return &m;
}

// While the trace is on, handles stay empty, so that every call by a
// literal name takes the resolving path, which traces it.
void record(Handle& handle, const LoadedModule& m) {
  handle = detail::trace_on ? Handle{} : Handle{&m.state, m.state.load_id, m.entry};
}

// Every handle recorded so far goes stale; the modules stay loaded, and the
// next call through each handle resolves again.
void renew_load_ids() {
  for (auto& [file, m] : registry)
    if (m->state.load_id != 0) m->state.load_id = next_load_id++;
}

}  // namespace

std::string module_root() { return root(); }

void set_module_root(std::string_view r) { explicit_root = std::string(trim_right(r)); }

std::optional<std::string> file_for(std::string_view name) {
  MappedName mapped;
  if (!map_relative(name, root(), mapped)) return std::nullopt;
  return std::string(mapped.file, mapped.file_len);
}

void* resolve_literal(std::string_view name, CallTableEntry& entry) {
  MappedName mapped;
  if (!map_relative(name, root(), mapped)) {
    std::fprintf(stderr, "modcall: \"%.*s\" is not a valid module name\n",
                 static_cast<int>(name.size()), name.data());
    std::_Exit(EXIT_FAILURE);
  }
  const char* why = "";
  const LoadedModule* m = load(name, mapped, &why);
  if (m == nullptr) {
    std::fprintf(stderr, "modcall: cannot call module \"%.*s\": file %s: %s\n",
                 static_cast<int>(name.size()), name.data(), mapped.file, why);
    std::_Exit(EXIT_FAILURE);
  }
  record(entry.handle, *m);
  return m->entry;
}

void* resolve_path(const app::Chars<40>& name, PathCallEntry& entry) {
  entry.name = name;
  MappedName mapped;
  const char* why = "";
  const LoadedModule* m =
      map_relative(name.view(), root(), mapped) ? load(name.view(), mapped, &why) : nullptr;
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
  if (!map_relative(name, root(), mapped)) return;
  const auto it = registry.find(std::string_view(mapped.file, mapped.file_len));
  if (it == registry.end() || it->second->state.load_id == 0) return;
  LoadedModule& m = *it->second;
  m.state.load_id = 0;
  m.entry = nullptr;
  dlclose(m.library);
  m.library = nullptr;
  trace_text("unload", name, "");
}

void unload(const app::Chars<40>& name) noexcept { unload(name.view()); }

// ---- call trace ----

namespace detail {
bool trace_on = false;
}

namespace {

std::FILE* trace_file = nullptr;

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

void open_trace(const char* path) {
  if (trace_file != nullptr && trace_file != stderr) std::fclose(trace_file);
  trace_file = std::fopen(path, "w");
  if (trace_file == nullptr)
    std::fprintf(stderr, "modcall: cannot write the call trace to %s\n", path);
  detail::trace_on = trace_file != nullptr;
  // Calls through handles recorded before the trace was on must be traced too.
  if (detail::trace_on) renew_load_ids();
}

// The environment can switch the trace on for any host.
const bool trace_from_environment = [] {
  if (const char* path = std::getenv("APP_MODULE_TRACE"); path && *path) open_trace(path);
  return true;
}();

}  // namespace

void set_trace_file(std::string_view path) { open_trace(std::string(path).c_str()); }

void detail::trace_call(std::string_view name, bool returning, const ArgView* args,
                        std::size_t count, ReturnCode rc) noexcept {
  if (trace_file == nullptr) return;
  try {
    std::string line;
    if (args == nullptr) {
      line = name;  // a load, unload or skip line, already formatted
    } else {
      line = returning ? "< " : "> ";
      line += trim_right(name);
      if (returning) line += " rc=" + std::to_string(rc);
      for (std::size_t i = 0; i < count; ++i) {
        line += ' ';
        line += std::to_string(i + 1);
        line += ':';
        append_field(line, static_cast<const unsigned char*>(args[i].data), args[i].width);
      }
      line += '\n';
    }
    std::fwrite(line.data(), 1, line.size(), trace_file);
    std::fflush(trace_file);
  } catch (...) {
    // A trace line that cannot be built is dropped; the call goes on.
  }
}

}  // namespace modcall
