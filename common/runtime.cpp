// The module-call run-time: the one registry of loaded modules of a process.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
std::string_view calling;
}  // namespace detail

namespace {

// What a module's file declares of itself; a count of -1 when it declares nothing.
struct Declaration {
  long count = -1;
  const unsigned* running = nullptr;      // its calls in progress
  const std::uint32_t* widths = nullptr;  // in the loaded image
  std::size_t width_count = 0;
};

struct LoadedModule {
  LoadState state;  // load_id 0 while not loaded
  void* library;
  void* entry;
  Declaration declared;
  bool counts_itself;  // else its calls through the run-time are counted here
  unsigned own_calls = 0;
  std::string name;  // as it was first called, trailing spaces dropped
  // For a COBOL module, libcob's cob_cancel and the entry to cancel; see
  // "COBOL modules" below.
  void (*cobol_cancel)(const char*) = nullptr;
  std::string cobol_entry;

  // The count for a call through the run-time to keep, if any.
  [[nodiscard]] Resolved resolved() { return {entry, counts_itself ? nullptr : &own_calls}; }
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

// The call trace: asked for by a file name, opened at its first line, when
// the host has set the roots and named the files it must not write into.
struct Trace {
  std::string path;  // empty while no trace is asked for
  int fd = -1;
  bool failed = false;   // a line that was asked for did not reach the file
  char prefix[32] = "";  // "[pid] ", so that each run's lines can be told apart
  // Files the trace must never go to, with what each is to the run.
  std::vector<std::pair<std::string, std::string>> kept_out;
};

// Everything the run-time keeps for the process, but for detail::trace_on,
// which the callers' inline code reads and which is set with the trace.
struct State {
  // The environment can switch the trace on for any host.
  State() {
    if (const char* path = std::getenv("APP_MODULE_TRACE"); path && *path) ask_trace(path);
  }
  void ask_trace(std::string_view path);
  bool open_trace();
  void trace_failure(const char* format, const char* detail);
  void write_trace(std::string_view line);
  void renew_load_ids();

  // Keyed by the module's file relative to the roots, so that a module is
  // found whichever root it was loaded from. Records are never removed, so
  // handles that point at them stay valid as pointers and only go stale.
  std::map<std::string, std::unique_ptr<LoadedModule>, std::less<>> registry;
  std::uint64_t next_load_id = 1;
  Roots given;         // by set_module_root; no directory when none is given
  Roots from_env;      // APP_MODULE_ROOT as last read
  Roots from_library;  // the directory of this library
  Trace trace;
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

// Why a name could not be resolved, in a fixed buffer, so that a skipped
// call through the path field allocates nothing.
struct Reason {
  // Not cleared whole: every path call makes one.
  char text[2 * PATH_MAX + 256];
  Reason() { text[0] = '\0'; }

  [[gnu::format(printf, 2, 3)]] void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
  }
};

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

// Whether `symbol` lies in the library's own file: dlsym also searches the
// libraries it depends on, and a file without the entry would hand out a
// function of theirs (`abort`, `puts`) under the entry's name.
bool in_own_file(void* library, void* symbol) {
  link_map* own = nullptr;
  void* holder = nullptr;
  Dl_info info{};
  return dlinfo(library, RTLD_DI_LINKMAP, &own) == 0 &&
         dladdr1(symbol, &info, &holder, RTLD_DL_LINKMAP) != 0 && holder == own;
}

std::size_t padded(std::size_t n, std::size_t align) { return (n + align - 1) / align * align; }

// What a module's file declares of itself (MODCALL_DECLARE and
// MODCALL_DECLARE_WIDTHS), read from the notes of its loaded image; nothing
// for a module that declares nothing.
Declaration declaration_of(void* library) {
  struct Search {
    const link_map* own = nullptr;
    Declaration found;
  } search;
  if (dlinfo(library, RTLD_DI_LINKMAP, &search.own) != 0) return {};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto& s = *static_cast<Search*>(data);
        if (info->dlpi_addr != s.own->l_addr || std::strcmp(info->dlpi_name, s.own->l_name) != 0)
          return 0;
        for (std::size_t i = 0; i < info->dlpi_phnum; ++i) {
          const auto& ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_NOTE) continue;
          const std::size_t align = ph.p_align == 8 ? 8 : 4;
          // The loader gives the image's base as a number.
          // NOLINTNEXTLINE(performance-no-int-to-ptr)
          const auto* at = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
          const auto* end = at + ph.p_memsz;
          while (static_cast<std::size_t>(end - at) >= sizeof(ElfW(Nhdr))) {
            ElfW(Nhdr) note;
            std::memcpy(&note, at, sizeof note);
            const auto* name = at + sizeof note;
            const auto* desc = name + padded(note.n_namesz, align);
            if (desc > end || padded(note.n_descsz, align) > static_cast<std::size_t>(end - desc))
              break;
            if (note.n_type == 1 && note.n_namesz == 8 && std::memcmp(name, "MODCALL", 8) == 0 &&
                note.n_descsz == 8) {
              std::uint32_t count;
              std::int32_t offset;
              std::memcpy(&count, desc, 4);
              std::memcpy(&offset, desc + 4, 4);
              s.found.count = count;
              s.found.running = reinterpret_cast<const unsigned*>(desc + 4 + offset);
            } else if (note.n_type == 2 && note.n_namesz == 8 &&
                       std::memcmp(name, "MODCALL", 8) == 0 && note.n_descsz % 4 == 0) {
              s.found.widths = reinterpret_cast<const std::uint32_t*>(desc);
              s.found.width_count = note.n_descsz / 4;
            }
            at = desc + padded(note.n_descsz, align);
          }
        }
        return 1;
      },
      &search);
  return search.found;
}

bool running(const LoadedModule& m) { return m.declared.running && *m.declared.running != 0; }

// The loaded module for a mapped name, loading it if it is not loaded, and
// fit for a call that passes `count` arguments. nullptr, with the reason,
// when it is not: the file cannot be loaded, has no such entry of its own,
// declares another count or other widths, or the module is running.
LoadedModule* load(std::string_view name, const MappedName& mapped, const std::uint32_t* widths,
                   std::size_t count, Reason& why) {
  const std::string_view relative(mapped.relative, mapped.relative_len);
  auto it = state.registry.find(relative);
  LoadedModule* m =
      it != state.registry.end() && it->second->state.load_id != 0 ? it->second.get() : nullptr;
  RootedFile file;
  if (m == nullptr) {
    locate(relative, file);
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
    void* entry = dlsym(library, mapped.entry);
    if (entry == nullptr || !in_own_file(library, entry)) {
      why.say("no entry %s in %s", mapped.entry, file.path);
      dlclose(library);
      return nullptr;
    }
    if (it == state.registry.end()) {
      auto record = std::make_unique<LoadedModule>();
      record->name = app::without_trailing_spaces(name);
      it = state.registry.emplace(std::string(relative), std::move(record)).first;
    }
    m = it->second.get();
    m->library = library;
    m->entry = entry;
    m->declared = declaration_of(library);
    m->counts_itself = m->declared.running != nullptr;
    if (!m->counts_itself) m->declared.running = &m->own_calls;
    cobol::adopt(*m, mapped.entry);
    m->state.load_id = state.next_load_id++;
    trace_text("load", name, {file.path, file.len});
  }
  if (m->declared.count >= 0 && static_cast<std::size_t>(m->declared.count) != count) {
    why.say("declares %ld parameters; the call passes %zu", m->declared.count, count);
    return nullptr;
  }
  for (std::size_t i = 0; i < m->declared.width_count && i < count; ++i) {
    if (m->declared.widths[i] != widths[i]) {
      why.say("declares parameter %zu of %u bytes; the call passes %u", i + 1,
              m->declared.widths[i], widths[i]);
      return nullptr;
    }
  }
  if (running(*m)) {
    why.say("running: its call has not returned");
    return nullptr;
  }
  return m;
}

void release(LoadedModule& m, std::string_view name) {
  if (running(m)) {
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

// ---- a crash inside a module ----

struct CrashSignal {
  int number;
  const char* text;
};
constexpr CrashSignal crash_signals[] = {
    {SIGSEGV, "segmentation fault (SIGSEGV)"},
    {SIGBUS, "bus error (SIGBUS)"},
    {SIGILL, "illegal instruction (SIGILL)"},
    {SIGFPE, "arithmetic fault (SIGFPE)"},
    {SIGABRT, "abort (SIGABRT)"},
};

// Only what is safe in a signal handler: the hooks give the terminal back,
// one write names the module, and the signal, back at its default action,
// ends the process as it would have without the run-time.
void on_crash(int number) {
  run_fatal_hooks();
  if (!detail::calling.empty()) {
    const char* text = "signal";
    for (const auto& s : crash_signals)
      if (s.number == number) text = s.text;
    const std::string_view parts[] = {"modcall: module \"",
                                      app::without_trailing_spaces(detail::calling),
                                      "\" crashed: ", text, "\n"};
    char line[512];
    std::size_t n = 0;
    for (const auto part : parts)
      for (const char c : part)
        if (n < sizeof line - 1) line[n++] = c;
    if (line[n - 1] != '\n') line[n++] = '\n';
    [[maybe_unused]] const auto written = write(STDERR_FILENO, line, n);
  }
  std::signal(number, SIG_DFL);
  std::raise(number);
}

}  // namespace

// Taken where nobody else handles the signal (a sanitizer may); on a stack
// of its own, so that a module that overflows its stack is reported too.
void take_crash_signals() noexcept {
  static char alternate[64 * 1024];
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    const stack_t own{alternate, 0, sizeof alternate};
    sigaltstack(&own, nullptr);
  }
  for (const auto& s : crash_signals) {
    struct sigaction old {};
    if (sigaction(s.number, nullptr, &old) != 0 || old.sa_handler != SIG_DFL ||
        (old.sa_flags & SA_SIGINFO))
      continue;
    struct sigaction crash {};
    crash.sa_handler = on_crash;
    crash.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&crash.sa_mask);
    sigaction(s.number, &crash, nullptr);
  }
}

void at_fatal_end(void (*hook)() noexcept) noexcept {
  if (state.fatal_hook_count < static_cast<std::sig_atomic_t>(std::size(state.fatal_hooks)))
    state.fatal_hooks[state.fatal_hook_count++] = hook;
}

void fatal_end(std::string_view line) noexcept {
  run_fatal_hooks();
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::_Exit(EXIT_FAILURE);
}

Resolved resolve_literal(std::string_view name, const std::uint32_t* widths, std::size_t count,
                         CallTableEntry& entry) {
  Reason why;
  MappedName mapped;
  LoadedModule* m = nullptr;
  if (!map_name(name, mapped))
    why.say("not a valid module name");
  else
    m = load(name, mapped, widths, count, why);
  if (m == nullptr) {
    char line[sizeof why.text + 128];
    std::snprintf(line, sizeof line, "modcall: cannot call module \"%.*s\": %s",
                  static_cast<int>(name.size()), name.data(), why.text);
    fatal_end(line);
  }
  record(entry.handle, *m);
  return m->resolved();
}

void detail::called_while_running(std::string_view name) noexcept {
  char line[256];
  std::snprintf(line, sizeof line,
                "modcall: cannot call module \"%.*s\": running: its call has not returned",
                static_cast<int>(name.size()), name.data());
  trace_text("refuse", name, "(running: its call has not returned)");
  fatal_end(line);
}

Resolved resolve_path(const app::Chars<40>& name, const std::uint32_t* widths, std::size_t count,
                      PathCallEntry& entry) {
  entry.name = name;
  Reason why;
  MappedName mapped;
  LoadedModule* m = nullptr;
  if (!map_name(name.view(), mapped))
    why.say("not a module name");
  else
    m = load(name.view(), mapped, widths, count, why);
  if (m == nullptr) {
    entry.handle = {};
    if (detail::trace_on) trace_text("skip", name.view(), "(" + std::string(why.text) + ")");
    return {nullptr, nullptr};
  }
  record(entry.handle, *m);
  return m->resolved();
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

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The module root that holds `path`, if one does: both seen through every
// symbolic link, so that no spelling of a path reaches into a root.
std::optional<std::string> root_holding(const std::string& path) {
  char real[PATH_MAX];
  std::string full;
  if (realpath(path.c_str(), real) != nullptr) {
    full = real;
  } else {
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (realpath(dir.c_str(), real) == nullptr) return std::nullopt;  // the open will say why
    full = std::string(real) + '/' + path.substr(slash == std::string::npos ? 0 : slash + 1);
  }
  for (const std::string& root : roots().dirs) {
    if (realpath(root.c_str(), real) == nullptr) continue;
    const std::string_view r = real;
    if (full.starts_with(r) && (r == "/" || (full.size() > r.size() && full[r.size()] == '/')))
      return root;
  }
  return std::nullopt;
}

void State::ask_trace(std::string_view path) {
  if (trace.fd >= 0) close(trace.fd);
  trace.fd = -1;
  trace.path = path;
  detail::trace_on = !trace.path.empty();
  // Calls through handles recorded before the trace was on must be traced too.
  if (detail::trace_on) renew_load_ids();
}

// One line on standard error, and no more trace: the run is marked as one
// whose trace is incomplete.
void State::trace_failure(const char* format, const char* detail) {
  std::fprintf(stderr, format, trace.path.c_str(), detail);
  std::fputc('\n', stderr);
  if (trace.fd >= 0) close(trace.fd);
  trace.fd = -1;
  trace.failed = true;
  detail::trace_on = false;
}

// Appends, never truncates: the file may hold other runs' lines, and a
// wrong name must not destroy what it names.
bool State::open_trace() {
  struct stat target {};
  if (stat(trace.path.c_str(), &target) == 0) {
    for (const auto& [file, what] : trace.kept_out) {
      struct stat kept {};
      if (stat(file.c_str(), &kept) == 0 && same_file(kept, target)) {
        trace_failure("modcall: the call trace cannot go to %s: it is %s", what.c_str());
        return false;
      }
    }
  }
  if (const auto root = root_holding(trace.path)) {
    trace_failure("modcall: the call trace cannot go to %s: it lies inside the module root %s",
                  root->c_str());
    return false;
  }
  trace.fd = open(trace.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (trace.fd < 0) {
    trace_failure("modcall: cannot open the call trace %s: %s", std::strerror(errno));
    return false;
  }
  std::snprintf(trace.prefix, sizeof trace.prefix, "[%ld] ", static_cast<long>(getpid()));
  char started[64];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  std::strftime(started, sizeof started, "run started %Y-%m-%dT%H:%M:%SZ\n", &utc);
  write_trace(std::string(trace.prefix) + started);
  return trace.fd >= 0;
}

// One write a line, so that the lines of processes tracing into one file
// never mix; a write cut short by a full disk goes on until it fails.
void State::write_trace(std::string_view line) {
  for (std::size_t done = 0; done < line.size();) {
    const ssize_t n = write(trace.fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      trace_failure("modcall: cannot write the call trace %s: %s; the trace is incomplete",
                    std::strerror(n < 0 ? errno : EIO));
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

void set_trace_file(std::string_view path) { state.ask_trace(path); }

void keep_trace_out_of(std::string_view file, std::string_view what) {
  auto& [kept_file, kept_what] = state.trace.kept_out.emplace_back(file, what);
  struct stat open_one {
  }, kept{};
  if (state.trace.fd >= 0 && fstat(state.trace.fd, &open_one) == 0 &&
      stat(kept_file.c_str(), &kept) == 0 && same_file(open_one, kept))
    state.trace_failure("modcall: the call trace cannot go to %s: it is %s", kept_what.c_str());
}

bool trace_complete() noexcept { return !state.trace.failed; }

void detail::trace_call(std::string_view name, bool returning, const ArgView* args,
                        std::size_t count, ReturnCode rc) noexcept {
  if (!trace_on || (state.trace.fd < 0 && !state.open_trace())) return;
  try {
    std::string line = state.trace.prefix;
    if (args == nullptr) {
      line += name;  // a load, unload or skip line, already formatted
    } else {
      line += returning ? "< " : "> ";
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
    state.write_trace(line);
  } catch (...) {
    // A line that cannot be built leaves the trace incomplete; the call goes on.
    state.trace_failure("modcall: cannot write the call trace %s: %s; the trace is incomplete",
                        "out of memory");
  }
}

}  // namespace modcall
