// consulta: opens the serial-number query window as the application would,
// by calling KSTP2210 through the module run-time, and exits with the
// entry's return code.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "common/library_beside.h"
#include "host/caller.h"
#include "host/command_line.h"
#include "host/command_line_cli.h"
#include "host/window_template.h"
#include "modcall/appscreen/screen.h"
#include "modcall/module_call.h"
#include "modcall/outside/kstp2210.h"
#include "modcall/version.h"
#include "platform/scrrun/actions.h"
#include "platform/scrrun/screen_set.h"

namespace {

using host::Options;

// Exit statuses besides the entry's own return code; README, "Exit statuses".
constexpr int cannot_start = 1;      // no terminal, or one that cannot draw the window
constexpr int usage_error = 2;       // the command line or the script is wrong
constexpr int trace_incomplete = 3;  // the trace asked for could not be written whole
constexpr int window_refused = 4;    // the window's start-up ended it before it opened
constexpr int module_ended_run = 5;  // a module ended the process instead of returning
constexpr int by_signal = 128;       // plus the number of the signal that ended the window

// What the window would say of the file, when anything.
int check_screen_set(const std::string& path) {
  const auto set = scrrun::load_screen_set(path);
  if (set) return 0;
  std::fprintf(stderr, "%s\n", set.error().c_str());
  return usage_error;
}

int refused(const std::string& why) {
  std::fprintf(stderr, "consulta: %s\nsee consulta --help\n", why.c_str());
  return usage_error;
}

// A window that never opened: what its message box said goes to standard
// error too, where a script or a calling program sees it.
int refused_at_start_up(const std::string& message) {
  std::fprintf(stderr, "consulta: the window did not open: %s\n", message.c_str());
  return window_refused;
}

// The trace is opened before the terminal is taken, so that a trace that
// cannot be written is refused on a terminal still as it was found; it keeps
// out of everything the run writes besides.
bool start_trace(const Options& o) {
  if (!o.trace.empty()) modcall::set_trace_file(o.trace);
  modcall::keep_trace_out_of("/dev/stdout", "the standard output");
  modcall::keep_trace_out_of("/dev/stderr", "the standard error");
  if (const char* script = std::getenv("APP_SCREEN_SCRIPT"); script && *script)
    modcall::keep_trace_out_of(script, "the script being played");
  return modcall::start_trace();
}

int run(const Options& o) {
  modcall::take_crash_signals();
  modcall::end_module_exits_with(module_ended_run);
  auto call = host::build_call(o.request);
  if (!call) return refused(call.error());
  if (!o.script.empty()) {
    if (const auto script = appscreen::use_script(o.script, scrrun::control_actions,
                                                  appscreen::UnknownWords::check_when_met);
        !script) {
      std::fprintf(stderr, "consulta: %s\n", script.error().c_str());
      return usage_error;
    }
  } else if (!o.web.empty()) {
    if (const auto web = appscreen::use_web(o.web); !web) {
      std::fprintf(stderr, "consulta: %s\n", web.error().c_str());
      return cannot_start;
    }
  }
  if (!o.module_root.empty()) modcall::set_module_root(o.module_root);
  if (!start_trace(o)) {
    appscreen::finish();
    return trace_incomplete;
  }
  if (o.script.empty() && o.web.empty()) {
    if (const auto terminal = appscreen::use_default(); !terminal) {
      std::fprintf(stderr, "consulta: %s\n", terminal.error().c_str());
      return cannot_start;
    }
  }

  modcall::CallTableEntry entry{};
  const modcall::ReturnCode rc =
      outside::Kstp2210::call(entry, call->area, call->ctx_word_1, call->ctx_word_2);
  appscreen::finish();
  if (const int signo = appscreen::stop_signal()) return by_signal + signo;
  if (const auto message = appscreen::message_without_window())
    return refused_at_start_up(*message);
  if (appscreen::script_error()) return usage_error;
  if (!modcall::trace_complete()) return trace_incomplete;
  return rc;
}

// CLI11's reading of a line that is not of common options alone, from the
// library beside the run-time: the exit status of a run that ends with it.
std::optional<int> read_by_cli(int argc, char** argv, Options& options) {
  const auto entry = modcall::entry_beside_runtime(CONSULTA_CLI_LIBRARY, host::cli_entry_name);
  if (!entry) {
    std::fprintf(stderr, "consulta: the command line cannot be read: %s\n", entry.error().c_str());
    return cannot_start;
  }
  const auto read = reinterpret_cast<decltype(&consulta_read_command_line)>(*entry);
  std::string refusal;
  switch (read(argc, argv, &options, &refusal)) {
    case host::Reading::options:
      return std::nullopt;
    case host::Reading::help_shown:
      return 0;
    case host::Reading::refused:
      break;
  }
  return refused(refusal);
}

// The options of the command line, or the exit status of a run that ends
// with them.
std::optional<int> parse(int argc, char** argv, Options& options) {
  if (auto common = host::common_line(argc, argv))
    options = std::move(*common);
  else if (const auto ended = read_by_cli(argc, argv, options))
    return *ended;
  if (options.version) {
    std::printf("consulta %s\n", std::string(app::version::text).c_str());
    return 0;
  }
  if (!options.screen_set.empty()) return check_screen_set(options.screen_set);
  return std::nullopt;
}

int parse_and_run(int argc, char** argv) {
  Options options;
  if (const auto ended = parse(argc, argv, options)) return *ended;
  return run(options);
}

}  // namespace

// An exception that reaches here ends the run in one line, the terminal
// given back first.
int main(int argc, char** argv) {
  host::window_template::serve_if_asked(argc, argv);
  try {
    return parse_and_run(argc, argv);
  } catch (const std::exception& e) {
    appscreen::finish();
    std::fprintf(stderr, "consulta: %s\n", e.what());
  } catch (...) {
    appscreen::finish();
    std::fprintf(stderr, "consulta: an unknown exception ended the window\n");
  }
  return cannot_start;
}
