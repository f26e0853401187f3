// Module roots and names: where the modules are, and how a name a caller
// gives becomes a file under them and an entry.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/runtime_internal.h"

namespace modcall {
namespace internal {
namespace {

struct RootsState {
  Roots given;         // by set_module_root; no directory when none is given
  Roots from_env;      // APP_MODULE_ROOT as last read
  Roots from_library;  // the directory of this library
};

RootsState& roots_state() {
  static RootsState state;
  return state;
}

// The bytes a module name may hold: letters, digits, '_', '-', '.' and '\\'.
constexpr auto safe_bytes = [] {
  std::array<bool, 256> safe{};
  for (int c = 0; c < 256; ++c)
    safe[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.' || c == '\\';
  return safe;
}();

bool safe_byte(char c) { return safe_bytes[static_cast<unsigned char>(c)]; }

// The last component of a plain relative name, or nothing when a component
// is empty, "." or "..".
bool last_component(std::string_view name, std::string_view& last) {
  for (std::string_view rest = name;;) {
    const auto sep = rest.find('\\');
    const auto part = rest.substr(0, sep);
    if (part.empty() || part == "." || part == "..") return false;
    if (sep == std::string_view::npos) {
      last = part;
      return true;
    }
    rest.remove_prefix(sep + 1);
  }
}

// Checks and maps a name's relative part.
bool map_relative(std::string_view name, std::size_t longest_root, MappedName& out) {
  name = app::without_trailing_spaces(name);
  if (name.empty()) return false;
  for (const char c : name)
    if (!safe_byte(c)) return false;  // also refuses '/', ':' and spaces
  std::string_view last;
  if (!last_component(name, last)) return false;
  constexpr std::string_view dll = ".DLL";
  const bool has_dll = name.ends_with(dll);
  const auto stem = has_dll ? last.substr(0, last.size() - dll.size()) : last;
  const auto rel = has_dll ? name.substr(0, name.size() - dll.size()) : name;
  if (stem.empty() || stem.size() >= sizeof out.entry ||
      longest_root + 1 + rel.size() + 4 > sizeof(RootedFile::path))
    return false;

  std::size_t n = 0;
  for (const char c : rel) out.relative[n++] = c == '\\' ? '/' : c;
  std::memcpy(out.relative + n, ".so", 4);
  out.relative_len = n + 3;
  std::memcpy(out.entry, stem.data(), stem.size());
  out.entry[stem.size()] = '\0';
  return true;
}

// Both fit: map_relative refuses a name too long for the longest root.
void join(std::string_view dir, std::string_view relative, RootedFile& out) {
  std::memcpy(out.path, dir.data(), dir.size());
  out.path[dir.size()] = '/';
  std::memcpy(out.path + dir.size() + 1, relative.data(), relative.size());
  out.len = dir.size() + 1 + relative.size();
  out.path[out.len] = '\0';
}

// The site's own modules, searched before the installed tree, so that a
// company adds or replaces a module without changing a file of the package:
// /usr/local/lib/modcall for a tree installed under /usr (/usr/lib/modcall),
// and beside any other tree the tree's name with "-site" (P/lib/modcall-site).
std::string site_root_of(std::string_view tree) {
  constexpr std::string_view usr = "/usr/";
  if (tree.starts_with(usr) && !tree.starts_with("/usr/local/"))
    return "/usr/local/" + std::string(tree.substr(usr.size()));
  return std::string(tree) + "-site";
}

// Whether the site root is there and may be searched: a directory that only
// root or this process's own user can write to, as what it holds runs in
// every process. One that anyone else could write to is refused, and said
// so on standard error.
bool trusted_site_root(const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) return false;  // no site modules
  const char* why = nullptr;
  if (!S_ISDIR(st.st_mode))
    why = "is no directory";
  else if ((st.st_mode & S_IWOTH) != 0)
    why = "is writable by everyone";
  else if (st.st_uid != 0 && st.st_uid != geteuid())
    why = "belongs to another user";
  if (why == nullptr) return true;
  std::fprintf(stderr, "modcall: the site module root %s %s: its modules are not searched\n",
               dir.c_str(), why);
  return false;
}

}  // namespace

// Directories separated by ':'; an empty one is skipped.
void Roots::split(std::string_view list) {
  text = list;
  dirs.clear();
  longest = 0;
  for (std::string_view rest = list; !rest.empty();) {
    const auto colon = rest.find(':');
    add(rest.substr(0, colon));
    rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
  }
}

void Roots::add(std::string_view dir) {
  if (dir.empty()) return;
  dirs.emplace_back(dir);
  longest = std::max(longest, dir.size());
}

// A list with no directory in it counts as not given.
const Roots& roots() {
  RootsState& state = roots_state();
  if (!state.given.dirs.empty()) return state.given;
  if (const char* env = std::getenv("APP_MODULE_ROOT"); env && *env) {
    if (state.from_env.text != env) state.from_env.split(env);
    if (!state.from_env.dirs.empty()) return state.from_env;
  }
  if (state.from_library.dirs.empty()) {
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&module_root), &info);
    std::string_view lib = info.dli_fname ? info.dli_fname : "./";
    // Whole directories, whatever their names hold: the site root when it
    // may be searched, then the tree.
    const auto dir = lib.substr(0, lib.rfind('/'));
    Roots& found = state.from_library;
    if (const std::string site = site_root_of(dir); trusted_site_root(site)) {
      found.add(site);
      found.text = site + ':';
    }
    found.add(dir);
    found.text += dir;
  }
  return state.from_library;
}

bool map_name(std::string_view name, MappedName& out) {
  return map_relative(name, roots().longest, out);
}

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

}  // namespace internal

std::string module_root() { return internal::roots().text; }

void set_module_root(std::string_view r) {
  internal::roots_state().given.split(app::without_trailing_spaces(r));
}

std::string file_under_roots(std::string_view relative) {
  const internal::Roots& r = internal::roots();
  const auto under = [&](const std::string& dir) { return dir + '/' + std::string(relative); };
  if (r.dirs.size() > 1) {
    for (const std::string& dir : r.dirs)
      if (std::string file = under(dir); access(file.c_str(), F_OK) == 0) return file;
  }
  return under(r.dirs.front());
}

std::optional<std::string> file_for(std::string_view name) {
  internal::MappedName mapped;
  if (!internal::map_name(name, mapped)) return std::nullopt;
  internal::RootedFile file;
  internal::locate(mapped.relative_view(), file);
  return std::string(file.path, file.len);
}

std::optional<std::string> file_for(std::string_view name, std::string_view ending) {
  internal::MappedName mapped;
  if (!internal::map_name(name, mapped)) return std::nullopt;
  std::string relative(mapped.relative_view());
  relative.resize(relative.size() - std::string_view(".so").size());
  return file_under_roots(relative + std::string(ending));
}

}  // namespace modcall
