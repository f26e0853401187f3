// The calls: a name resolved into a handle, with one failure policy or the
// other, the unload by name, and the ways out of the process that skip its
// normal end.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>

#include "common/runtime_internal.h"

namespace modcall {

namespace detail {
Calling calling;
}  // namespace detail

namespace internal {
namespace {

// Plain storage, so that a signal handler can take a hook from it.
struct FatalHooks {
  void (*hooks[8])() noexcept = {};
  std::sig_atomic_t count = 0;
};
FatalHooks fatal_hooks;

// The last name resolved through the path field, as mapped, with the
// registry's record for its file. A name maps to the same file whatever it
// is called for, so a field that names the same module call after call is
// mapped once, and the unload that follows every call through the field
// needs neither the mapping nor the registry again. The module itself is
// still found, loaded and checked afresh on every call.
struct LastPath {
  bool valid = false;
  app::Chars<40> name;
  std::size_t longest_root;  // the mapping's limit, which a change of roots moves
  MappedName mapped;
  LoadedModule* record;  // nullptr until the file has been loaded once
};
LastPath last_path;

bool is_last_path(std::string_view name) {
  return last_path.valid && name.size() == sizeof last_path.name.bytes &&
         std::memcmp(last_path.name.bytes, name.data(), name.size()) == 0 &&
         last_path.longest_root == roots().longest;
}

// A path-field name mapped, into the kept one; nullptr when it names no
// module.
MappedName* mapped_field(std::string_view name) {
  if (is_last_path(name)) return &last_path.mapped;
  last_path.valid = name.size() == sizeof last_path.name.bytes && map_name(name, last_path.mapped);
  if (!last_path.valid) return nullptr;
  std::memcpy(last_path.name.bytes, name.data(), name.size());
  last_path.longest_root = roots().longest;
  last_path.record = nullptr;
  return &last_path.mapped;
}

// Out of line, so that its line stays out of every call's stack.
[[noreturn, gnu::cold, gnu::noinline]] void cannot_call(std::string_view name, const Reason& why) {
  char line[sizeof why.text + 128];
  std::snprintf(line, sizeof line, "modcall: cannot call module \"%.*s\": %s",
                static_cast<int>(name.size()), name.data(), why.text);
  fatal_end(line);
}

void skipped(std::string_view name, const Reason& why) {
  if (detail::trace_on) trace_text("skip", name, "(" + std::string(why.text) + ")");
}

// While the trace is on, handles stay empty, so that every call by a
// literal name takes the resolving path, which traces it.
void record(Handle& handle, const LoadedModule& m) {
  handle = detail::trace_on ? Handle{} : Handle{&m.state, m.state.load_id, m.entry};
}

}  // namespace

void run_fatal_hooks() noexcept {
  while (fatal_hooks.count > 0) {
    const auto hook = fatal_hooks.hooks[--fatal_hooks.count];
    hook();
  }
}

namespace {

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

// The module running innermost, as the registry names it when the module
// declares itself, else by the name it was called by.
std::string_view running_module() noexcept {
  const detail::Calling& c = detail::calling;
  if (c.counter != nullptr)
    if (const char* name = name_counted_by(c.counter)) return name;
  return app::without_trailing_spaces(c.name);
}

// One line on standard error, in one write, from the parts given; safe in a
// signal handler.
void say_line(std::initializer_list<std::string_view> parts) noexcept {
  char line[512];
  std::size_t n = 0;
  for (const auto part : parts)
    for (const char c : part)
      if (n < sizeof line - 1) line[n++] = c;
  line[n++] = '\n';
  [[maybe_unused]] const auto written = write(STDERR_FILENO, line, n);
}

// A number in decimal, for a line written inside a signal handler.
struct Decimal {
  char text[24];
  std::size_t size = 0;
  explicit Decimal(long value) noexcept {
    char reversed[24];
    const bool negative = value < 0;
    unsigned long rest = negative ? 0UL - static_cast<unsigned long>(value) : value;
    do {
      reversed[size++] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    std::size_t i = 0;
    if (negative) text[i++] = '-';
    while (size > 0) text[i++] = reversed[--size];
    size = i;
  }
  [[nodiscard]] std::string_view view() const noexcept { return {text, size}; }
};

// Sent by another process (kill, sigqueue), not raised by a fault or by
// this process itself (abort, raise).
bool sent_from_outside(const siginfo_t& info) noexcept {
  return info.si_code <= 0 && info.si_pid != getpid();
}

// Only what is safe in a signal handler: the hooks give the terminal back,
// one write names the module (or the process that sent the signal), and the
// signal, back at its default action, ends the process as it would have
// without the run-time.
void on_crash(int number, siginfo_t* info, void*) {
  run_fatal_hooks();
  const char* text = "signal";
  for (const auto& s : crash_signals)
    if (s.number == number) text = s.text;
  if (info != nullptr && sent_from_outside(*info)) {
    const Decimal sender(info->si_pid);
    say_line({"modcall: the run was ended by ", text, " sent by process ", sender.view()});
  } else if (!detail::calling.empty()) {
    say_line({"modcall: module \"", running_module(), "\" crashed: ", text});
  }
  std::signal(number, SIG_DFL);
  std::raise(number);
}

// The status a module that ends the process is given; 0 until a host asks.
int module_end_status = 0;

// At the process's exit: one that a module asked for (exit, COBOL's STOP
// RUN) while its call had not returned gives the terminal back, says which
// module ended the run, and turns its status into the host's.
void on_exit_of_process(int status, void*) {
  if (detail::calling.empty()) return;
  const std::string_view module = running_module();
  const Decimal asked(status);
  trace_text("end", module,
             "(the module ended the process with status " + std::string(asked.view()) + ")");
  run_fatal_hooks();
  say_line({"modcall: module \"", module, "\" ended the run itself (exit status ", asked.view(),
            ") instead of returning"});
  _exit(module_end_status);
}

}  // namespace
}  // namespace internal

using internal::crash_signals;
using internal::fatal_hooks;
using internal::on_crash;
using internal::run_fatal_hooks;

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
    crash.sa_sigaction = on_crash;
    crash.sa_flags = SA_ONSTACK | SA_RESETHAND | SA_SIGINFO;
    sigemptyset(&crash.sa_mask);
    sigaction(s.number, &crash, nullptr);
  }
}

void end_module_exits_with(int status) noexcept {
  internal::module_end_status = status;
  static bool watching = false;
  if (!watching) watching = on_exit(internal::on_exit_of_process, nullptr) == 0;
}

void at_fatal_end(void (*hook)() noexcept) noexcept {
  if (fatal_hooks.count < static_cast<std::sig_atomic_t>(std::size(fatal_hooks.hooks)))
    fatal_hooks.hooks[fatal_hooks.count++] = hook;
}

void fatal_end(std::string_view line) noexcept {
  run_fatal_hooks();
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::_Exit(EXIT_FAILURE);
}

Resolved resolve(std::string_view name, CallShape shape, OnFailure on_failure, Handle& handle) {
  using namespace internal;
  // One for the process, as the registry is, rather than 8 kB more of
  // every module call's stack: a resolution needs its reason only until it
  // has given it, and the load of a module, whose constructors may resolve
  // others, says its own only once they are done.
  static Reason why;
  why.clear();
  MappedName own;
  const bool field = on_failure == OnFailure::skip;
  const MappedName* mapped = field ? mapped_field(name) : (map_name(name, own) ? &own : nullptr);
  LoadedModule* m = nullptr;
  if (mapped == nullptr) {
    why.say(field ? "not a module name" : "not a valid module name");
  } else {
    m = load(name, *mapped, why, field ? &last_path.record : nullptr);
    if (m != nullptr && !fit_for(*m, shape, why)) m = nullptr;
  }
  if (m == nullptr) {
    if (!field) cannot_call(name, why);
    handle = {};
    skipped(name, why);
    return {nullptr, nullptr};
  }
  record(handle, *m);
  return m->resolved();
}

void detail::called_while_running(std::string_view name) noexcept {
  char line[256];
  std::snprintf(line, sizeof line,
                "modcall: cannot call module \"%.*s\": running: its call has not returned",
                static_cast<int>(name.size()), name.data());
  internal::trace_text("refuse", name, "(running: its call has not returned)");
  fatal_end(line);
}

void unload(std::string_view name) noexcept {
  internal::MappedName mapped;
  if (!internal::map_name(name, mapped)) return;
  if (internal::LoadedModule* m = internal::loaded(mapped)) internal::release(*m, name);
}

// The field just resolved needs no mapping again: the registry holds one
// record for its file, kept here once the file was loaded.
void unload(const app::Chars<40>& name) noexcept {
  using internal::last_path;
  if (last_path.record != nullptr && internal::is_last_path(name.view())) {
    if (last_path.record->loaded()) internal::release(*last_path.record, name.view());
    return;
  }
  unload(name.view());
}

}  // namespace modcall
