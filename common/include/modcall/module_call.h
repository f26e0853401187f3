// Calling modules by name. A module is a loadable file with one plain C
// entry, `extern "C" int ID(void*, ..., void*)`: one pointer per declared
// field, in the declared order, returning the module's return code. Every
// module and host links this one run-time library, so a process has one
// registry of loaded modules.
//
// A name maps to a file relative to the module roots: trailing spaces
// dropped, `\` becomes `/`, a final ".DLL" becomes ".so" (otherwise ".so" is
// appended); the entry is the last component without ".DLL". The file
// loaded is the one in the first root that has it. Only plain relative names
// resolve: no empty, "." or ".." component, no leading separator or drive,
// and nothing but letters, digits, `_`, `-`, `.` and `\`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "modcall/field.h"

// Declares a module's entry: the one symbol its file exports.
#define MODCALL_ENTRY extern "C" __attribute__((visibility("default"))) int

// The notes in which a module's file declares itself: owner "MODCALL" (8
// bytes with its terminator), type 1 for the parameter count and the place
// of the counter of calls in progress, type 2 for the parameters' widths.
// The macros below write them; the run-time reads them at every load.
#define MODCALL_NOTE_OWNER "MODCALL"
#define MODCALL_NOTE_DECLARATION 1
#define MODCALL_NOTE_WIDTHS 2

// Declares, in a note of the module's file, how many parameters its entry
// takes and where it counts its calls in progress; the run-time reads the
// note when it loads the file and skips a call through the path field that
// passes another number, or that reaches the module while it is running.
// Nothing more is exported: the counter is hidden, and the note holds its
// place relative to the note, fixed when the file is linked. One a file.
#define MODCALL_DECLARE(COUNT) MODCALL_DECLARE_(COUNT)
#define MODCALL_DECLARE_(COUNT)                                                           \
  extern "C" __attribute__((visibility("hidden"))) unsigned modcall_calls_running;        \
  unsigned modcall_calls_running = 0;                                                     \
  __asm__(".pushsection .note.modcall,\"a\",%note\n.balign 4\n.long 8, 8, " MODCALL_TEXT( \
      MODCALL_NOTE_DECLARATION) "\n.asciz \"" MODCALL_NOTE_OWNER                          \
                                "\"\n"                                                    \
                                ".long " #COUNT                                           \
                                "\n.long modcall_calls_running - .\n"                     \
                                ".popsection")

// Declares, in a second note, the width in bytes of each of the interface's
// parameters, so that a call through the path field that passes fields of
// other widths (the same count of another module's fields) is skipped too.
#define MODCALL_DECLARE_WIDTHS(INTERFACE)                                   \
  [[gnu::used, gnu::section(".note.modcall"),                               \
    gnu::aligned(4)]] MODCALL_UNPADDED static constexpr ::modcall::detail:: \
      WidthsNote<typename INTERFACE::Params>                                \
          modcall_declared_widths {}

// A note must lie as written: clang's AddressSanitizer would pad the object
// with red zones (GCC leaves objects in a section of their own alone).
#if defined(__clang__)
#define MODCALL_UNPADDED __attribute__((no_sanitize("address")))
#else
#define MODCALL_UNPADDED
#endif

// The first statement of an entry that MODCALL_DECLARE declares: counts the
// call while it runs, and ends the process when the module is entered again
// before it returned.
#define MODCALL_RUNNING(ID) \
  const ::modcall::detail::Running modcall_running_call(modcall_calls_running, MODCALL_TEXT(ID))

// Defines the entry ID of a module that serves INTERFACE: COUNT pointers,
// bound to the interface's declared fields and handed to the function (or
// function object) that follows, which gives back the return code or
// nothing for 0. The count must match the interface, and a literal name's
// last component must be ID:
//   MODCALL_SERVE(UTNOTICE, 2, outside::Utnotice, fill_text)
// It declares the width of every parameter too (MODCALL_DECLARE_WIDTHS).
#define MODCALL_SERVE(ID, COUNT, INTERFACE, ...)                           \
  static_assert(::modcall::names_entry<INTERFACE>(MODCALL_TEXT(ID)),       \
                "the interface names another entry");                      \
  MODCALL_DECLARE(COUNT);                                                  \
  MODCALL_DECLARE_WIDTHS(INTERFACE);                                       \
  MODCALL_ENTRY ID(MODCALL_PARAMS_##COUNT) {                               \
    MODCALL_RUNNING(ID);                                                   \
    return ::modcall::serve<INTERFACE>(__VA_ARGS__, MODCALL_ARGS_##COUNT); \
  }

#define MODCALL_TEXT(x) MODCALL_TEXT_(x)
#define MODCALL_TEXT_(x) #x
// One parameter list and one argument list for each count in use.
// NOLINTNEXTLINE(bugprone-macro-parentheses): a parameter list, not an expression
#define MODCALL_PARAMS_1 void* p1
#define MODCALL_PARAMS_2 MODCALL_PARAMS_1, void* p2
#define MODCALL_PARAMS_3 MODCALL_PARAMS_2, void* p3
#define MODCALL_PARAMS_4 MODCALL_PARAMS_3, void* p4
#define MODCALL_PARAMS_5 MODCALL_PARAMS_4, void* p5
#define MODCALL_PARAMS_6 MODCALL_PARAMS_5, void* p6
#define MODCALL_PARAMS_7 MODCALL_PARAMS_6, void* p7
#define MODCALL_PARAMS_8 MODCALL_PARAMS_7, void* p8
#define MODCALL_PARAMS_9 MODCALL_PARAMS_8, void* p9
#define MODCALL_PARAMS_10 MODCALL_PARAMS_9, void* p10
#define MODCALL_PARAMS_11 MODCALL_PARAMS_10, void* p11
#define MODCALL_PARAMS_12 MODCALL_PARAMS_11, void* p12
#define MODCALL_PARAMS_13 MODCALL_PARAMS_12, void* p13
#define MODCALL_PARAMS_14 MODCALL_PARAMS_13, void* p14
#define MODCALL_PARAMS_15 MODCALL_PARAMS_14, void* p15
#define MODCALL_PARAMS_16 MODCALL_PARAMS_15, void* p16
#define MODCALL_PARAMS_17 MODCALL_PARAMS_16, void* p17
#define MODCALL_PARAMS_18 MODCALL_PARAMS_17, void* p18
#define MODCALL_PARAMS_19 MODCALL_PARAMS_18, void* p19
#define MODCALL_PARAMS_20 MODCALL_PARAMS_19, void* p20
#define MODCALL_ARGS_1 p1
#define MODCALL_ARGS_2 MODCALL_ARGS_1, p2
#define MODCALL_ARGS_3 MODCALL_ARGS_2, p3
#define MODCALL_ARGS_4 MODCALL_ARGS_3, p4
#define MODCALL_ARGS_5 MODCALL_ARGS_4, p5
#define MODCALL_ARGS_6 MODCALL_ARGS_5, p6
#define MODCALL_ARGS_7 MODCALL_ARGS_6, p7
#define MODCALL_ARGS_8 MODCALL_ARGS_7, p8
#define MODCALL_ARGS_9 MODCALL_ARGS_8, p9
#define MODCALL_ARGS_10 MODCALL_ARGS_9, p10
#define MODCALL_ARGS_11 MODCALL_ARGS_10, p11
#define MODCALL_ARGS_12 MODCALL_ARGS_11, p12
#define MODCALL_ARGS_13 MODCALL_ARGS_12, p13
#define MODCALL_ARGS_14 MODCALL_ARGS_13, p14
#define MODCALL_ARGS_15 MODCALL_ARGS_14, p15
#define MODCALL_ARGS_16 MODCALL_ARGS_15, p16
#define MODCALL_ARGS_17 MODCALL_ARGS_16, p17
#define MODCALL_ARGS_18 MODCALL_ARGS_17, p18
#define MODCALL_ARGS_19 MODCALL_ARGS_18, p19
#define MODCALL_ARGS_20 MODCALL_ARGS_19, p20

namespace modcall {

using ReturnCode = std::uint16_t;

namespace note {
inline constexpr std::string_view owner{MODCALL_NOTE_OWNER, sizeof MODCALL_NOTE_OWNER};
static_assert(owner.size() == 8, "the declaration note's macro writes a name of 8 bytes");
inline constexpr std::uint32_t declaration = MODCALL_NOTE_DECLARATION;
inline constexpr std::uint32_t widths = MODCALL_NOTE_WIDTHS;
// The declaration note's description: the count, then the counter's place
// relative to that word.
inline constexpr std::uint32_t declaration_size = 8;
}  // namespace note

// The part of a loaded module's registry record that a caller checks before
// it uses a recorded entry: the id of the load it belongs to, 0 once the
// module has been unloaded. Records live as long as the process.
struct LoadState {
  std::uint64_t load_id;
};

namespace detail {
// What an empty handle refers to: a load that no handle ever records, so an
// empty handle is never current and the check needs no null test.
extern const LoadState no_module;
}  // namespace detail

// A module handle as a CALL-TABLE entry keeps it; empty until resolved.
struct Handle {
  const LoadState* module = &detail::no_module;
  std::uint64_t load_id = 0;
  void* entry = nullptr;

  [[nodiscard]] bool current() const noexcept { return module->load_id == load_id; }
};

// A CALL-TABLE entry for one module called by a literal name. It lives in
// the calling module's storage and is empty when that module is loaded.
struct CallTableEntry {
  Handle handle;
};

// The entry for all calls through the path field; it keeps room for the name.
struct PathCallEntry {
  app::Chars<40> name;
  Handle handle;
};

// The module roots, searched in order: directories separated by ':', empty
// ones skipped. APP_MODULE_ROOT, or else the site root (when it is there
// and no one but root or this user can write to it) and the directory of
// this library.
[[nodiscard]] std::string module_root();
// For hosts and tests; takes effect for modules not yet loaded. A list with
// no directory in it gives the default back.
void set_module_root(std::string_view roots);

// The file for a path relative to the roots ("DATA/KST/numeros-serie.txt"):
// the one in the first root that has it, or else the one under the first.
[[nodiscard]] std::string file_under_roots(std::string_view relative);

// For a host that forks every run from one process started for it: loads
// a module's file ahead of its first call, so that the loader's work on it
// is done once and shared by every process forked after. Nothing of the
// module runs but what loading its file runs. The first load of the name
// takes the file over, so that its unload unloads it as ever and a load
// after that is as fresh as the first. A name that loads nothing is passed
// over.
void preload(std::string_view name) noexcept;

// The ways out of the process that skip its normal end (a literal name that
// cannot be resolved, and any other fatal path of the run-time) first run
// these hooks, the last one registered first, so that whatever holds the
// terminal can give it back before the one line that says why. A hook may
// run inside a signal handler: it does only what is safe there, and it runs
// at most once. Up to 8 hooks; more are ignored.
void at_fatal_end(void (*hook)() noexcept) noexcept;
// Runs the hooks, writes `line` (a newline is added) to standard error and
// ends the process with status 1.
[[noreturn]] void fatal_end(std::string_view line) noexcept;

// Makes a crash inside a module (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT)
// run the fatal hooks and write one line naming the module being called,
// before the signal ends the process as it would have. For hosts, once, at
// their start; a signal that something else already handles is left to it,
// and a program that wants crashes for itself (a fuzzer) does not call it.
void take_crash_signals() noexcept;

// Makes a module that ends the process itself (exit, COBOL's STOP RUN)
// while its call has not returned run the fatal hooks, write one line naming
// it, and end the process with `status` instead of the one it asked for.
// For hosts, at their start.
void end_module_exits_with(int status) noexcept;
// The file a name maps to under the current roots, found as a call would
// find it, or nothing when the name is not a safe module name.
[[nodiscard]] std::optional<std::string> file_for(std::string_view name);
// The same with another ending than a module's ("PGMS\\KST\\KSTP2210" with
// ".toml" is PGMS/KST/KSTP2210.toml), for what lies beside the modules: the
// file in the first root that has it, or else the one under the first.
[[nodiscard]] std::optional<std::string> file_for(std::string_view name, std::string_view ending);

// What a call passes: the width of each of its fields, and their number.
struct CallShape {
  const std::uint32_t* widths;
  std::size_t count;
};

// What a resolution gives the call: the entry, and for a module that does
// not count its calls in progress itself, the count the run-time keeps for
// it, so that the calls made through the run-time are counted all the same.
struct Resolved {
  void* entry;
  unsigned* calls;
};

// What a name that cannot be resolved leads to: a literal name has no
// failure path in its callers, so the process ends with one line on standard
// error naming the module and why; a path-field name skips the call (the
// trace says why).
enum class OnFailure { end_process, skip };

// Resolves a name, loading its module if it is not loaded, and records it
// in `handle`; an entry of nullptr when the name cannot be resolved: not a
// module name, no module of that name, no such entry in its own file,
// another declared parameter count or width, or the module is running.
// While the trace is on the handle is left empty, so that every call comes
// back here and is traced.
Resolved resolve(std::string_view name, CallShape shape, OnFailure on_failure, Handle& handle);

// Releases the module; nothing when it is not loaded or names no module, or
// while it is running, since its code is executing (the trace says so).
// Every handle to it in the process goes stale.
void unload(std::string_view name) noexcept;
void unload(const app::Chars<40>& name) noexcept;

// Call trace, for the people who maintain the application: one line for
// every call, load and unload. Off unless a file is given or the environment
// names one (APP_MODULE_TRACE). The file is opened for appending at the
// first line, every line is one write prefixed with "[pid] ", and a run
// starts with a "run started" line, so that several runs, at once or one
// after another, can share a file. A file inside a module root, or one
// that a host has kept out, is refused.
void set_trace_file(std::string_view path);
// A file the trace must never go to, such as the script being played; `what`
// says what it is, for the line that refuses it.
void keep_trace_out_of(std::string_view file, std::string_view what);
// Opens the trace asked for now rather than at its first line, so that a
// host can refuse to start when it cannot be written; false then (the
// reason went to standard error). True when no trace is asked for.
[[nodiscard]] bool start_trace();
// False once a trace was asked for and a line of it could not be written:
// the file was refused, could not be opened or could not take a line. The
// reason went to standard error when it happened.
[[nodiscard]] bool trace_complete() noexcept;

namespace detail {

extern bool trace_on;

// The module whose entry is running innermost, for the line that names a
// module that crashed or ended the process; empty between calls. A module
// that declares itself is known by its counter of calls in progress, which
// the registry holds, so that its name is never read from its own memory.
struct Calling {
  std::string_view name;
  const unsigned* counter = nullptr;
  [[nodiscard]] bool empty() const noexcept { return name.empty() && counter == nullptr; }
};
extern Calling calling;

// Names the module being entered for as long as the call lasts.
class CallingScope {
 public:
  explicit CallingScope(std::string_view name, const unsigned* counter = nullptr) noexcept
      : outer_(calling) {
    calling = {name, counter};
  }
  ~CallingScope() { calling = outer_; }
  CallingScope(const CallingScope&) = delete;
  CallingScope& operator=(const CallingScope&) = delete;

 private:
  Calling outer_;
};

// The note MODCALL_DECLARE_WIDTHS puts into a module's file: type 2 of the
// owner "MODCALL", one 32-bit width a parameter.
template <class Params>
struct WidthsNote;
template <class... Fields>
struct WidthsNote<std::tuple<Fields...>> {
  std::uint32_t name_size = note::owner.size();
  std::uint32_t desc_size = 4 * sizeof...(Fields);
  std::uint32_t type = note::widths;
  char name[8] = MODCALL_NOTE_OWNER;
  std::uint32_t widths[sizeof...(Fields)] = {sizeof(Fields)...};
};

// The widths of a call's fields; one more, so that a call of none has some.
template <class... Fields>
inline constexpr std::uint32_t widths_of[] = {sizeof(Fields)..., 0};
template <class... Fields>
inline constexpr CallShape shape_of{widths_of<Fields...>, sizeof...(Fields)};

// Ends the process as a literal name that cannot be resolved does.
[[noreturn]] void called_while_running(std::string_view name) noexcept;

// A call made through the run-time, counted while it runs when the module
// keeps no count itself.
class Counted {
 public:
  explicit Counted(unsigned* calls) noexcept : calls_(calls) {
    if (calls_ != nullptr) ++*calls_;
  }
  ~Counted() {
    if (calls_ != nullptr) --*calls_;
  }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;

 private:
  unsigned* calls_;
};

// A call of a module that declares itself, counted while it runs.
class Running {
 public:
  Running(unsigned& calls, std::string_view name) noexcept : calls_(calls), scope_(name, &calls) {
    if (calls_ != 0) [[unlikely]]
      called_while_running(name);
    ++calls_;
  }
  ~Running() { --calls_; }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  unsigned& calls_;
  CallingScope scope_;
};

struct ArgView {
  const void* data;
  std::size_t width;
};
void trace_call(std::string_view name, bool returning, const ArgView* args, std::size_t count,
                ReturnCode rc) noexcept;
// A line of the trace (with its newline) the first time the process gives
// it, whichever module gives it, and true then; false ever after.
bool trace_once(std::string_view line);

template <class>
using AsPointer = void*;

// Only the low 16 bits of what the callee gives back are kept.
template <class... Fields>
ReturnCode enter(void* entry, Fields&... args) {
  using Entry = int (*)(AsPointer<Fields>...);
  return static_cast<ReturnCode>(reinterpret_cast<Entry>(entry)(static_cast<void*>(&args)...));
}

template <class... Fields>
ReturnCode invoke(std::string_view name, void* entry, Fields&... args) {
  const CallingScope scope(name);
  if (trace_on) [[unlikely]] {
    const ArgView views[] = {{&args, sizeof(Fields)}..., {nullptr, 0}};
    trace_call(name, false, views, sizeof...(Fields), 0);
    const auto rc = enter(entry, args...);
    trace_call(name, true, views, sizeof...(Fields), rc);
    return rc;
  }
  return enter(entry, args...);
}

// The first call through a table entry, a call after an unload, and every
// call while the trace is on: kept out of the callers' fast path.
template <class... Fields>
[[gnu::noinline]] ReturnCode resolve_and_invoke(std::string_view name, CallTableEntry& entry,
                                                Fields&... args) {
  const Resolved to = resolve(name, shape_of<Fields...>, OnFailure::end_process, entry.handle);
  const Counted counted(to.calls);
  return invoke(name, to.entry, args...);
}

}  // namespace detail

// A compile-time module name, so that an interface carries its module.
template <std::size_t N>
struct ModuleName {
  char text[N];
  constexpr ModuleName(const char (&s)[N]) noexcept {
    for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
  }
  [[nodiscard]] constexpr std::string_view view() const noexcept { return {text, N - 1}; }
};

// The entry a name calls: its last component without ".DLL".
[[nodiscard]] constexpr std::string_view entry_of(std::string_view name) noexcept {
  name = name.substr(name.rfind('\\') + 1);
  return name.ends_with(".DLL") ? name.substr(0, name.size() - 4) : name;
}

// A module reached by a literal name, with the fields its entry declares.
// Calls pass exactly those fields or records, so a wrong width or a missing argument
// does not compile.
template <ModuleName Name, app::Record... Fields>
struct Module {
  static constexpr std::string_view name = Name.view();
  // The declared fields, for a module that serves this interface.
  using Params = std::tuple<Fields...>;

  // A recorded handle that is still current costs one generation compare;
  // anything else resolves the name again.
  static ReturnCode call(CallTableEntry& entry, Fields&... args) {
    if (entry.handle.current()) [[likely]]
      return detail::enter(entry.handle.entry, args...);
    return detail::resolve_and_invoke(name, entry, args...);
  }
  static void unload() noexcept { modcall::unload(name); }
};

// A module reached through a 40-character path field, resolved on every
// call. When the field names no module the call is skipped and gives 0.
template <app::Record... Fields>
struct PathModule {
  using Params = std::tuple<Fields...>;

  static ReturnCode call(const app::Chars<40>& path, PathCallEntry& entry, Fields&... args) {
    const Resolved to = resolve_field(path, entry);
    if (to.entry == nullptr) return 0;
    const detail::Counted counted(to.calls);
    return detail::invoke(path.view(), to.entry, args...);
  }
  // Whether a call through the field would reach a module, loading it as a
  // call would; nothing is called.
  static bool resolves(const app::Chars<40>& path, PathCallEntry& entry) {
    return resolve_field(path, entry).entry != nullptr;
  }
  static void unload(const app::Chars<40>& path) noexcept { modcall::unload(path); }

 private:
  // The field's content, resolved afresh; the entry keeps the name.
  static Resolved resolve_field(const app::Chars<40>& path, PathCallEntry& entry) {
    entry.name = path;
    return resolve(path.view(), detail::shape_of<Fields...>, OnFailure::skip, entry.handle);
  }
};

// ---- the receiving side ----

namespace detail {

template <class Params>
struct Receiver;

template <app::Record... Fields>
struct Receiver<std::tuple<Fields...>> {
  template <class Serve>
  static int serve(Serve&& serve, AsPointer<Fields>... args) {
    if constexpr (std::is_void_v<decltype(serve(*static_cast<Fields*>(args)...))>) {
      serve(*static_cast<Fields*>(args)...);
      return 0;
    } else {
      return serve(*static_cast<Fields*>(args)...);
    }
  }
};

}  // namespace detail

// Whether an interface may be served by the entry `id`: a literal name must
// end in it; a path field may name any module.
template <class Interface>
[[nodiscard]] constexpr bool names_entry(std::string_view id) noexcept {
  if constexpr (requires { Interface::name; })
    return entry_of(Interface::name) == id;
  else
    return true;
}

// Hands an entry's arguments to `serve` as references to the fields the
// interface declares, in order, for this call only. One pointer per field.
template <class Interface, class Serve, class... Args>
int serve(Serve&& serve, Args*... args) {
  static_assert(sizeof...(Args) == std::tuple_size_v<typename Interface::Params>,
                "the entry takes one pointer per declared field");
  return detail::Receiver<typename Interface::Params>::serve(serve, args...);
}

}  // namespace modcall
