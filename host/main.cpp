// consulta: opens the serial-number query window as the application would,
// by calling KSTP2210 through the module run-time, and exits with the
// entry's return code.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "common/module_call.h"
#include "common/version.h"
#include "host/caller.h"
#include "outside/kstp2210.h"
#include "platform/screen/screen.h"
#include "platform/scrrun/actions.h"

namespace {

// Exit statuses besides the entry's own return code; README, "Exit statuses".
constexpr int cannot_start = 1;      // no terminal, or one that cannot draw the window
constexpr int usage_error = 2;       // the command line or the script is wrong
constexpr int trace_incomplete = 3;  // the trace asked for could not be written whole
constexpr int by_signal = 128;       // plus the number of the signal that ended the window

struct Options {
  host::Request request;
  std::string module_root;
  std::string script;
  std::string web;
  std::string trace;
};

constexpr const char* footer = R"(
Environment:
  APP_MODULE_ROOT     where the modules are: directories separated by ':',
                      searched in order (default: the tree beside the program)
  APP_MODULE_TRACE    write the trace of module calls to this file
  APP_SCREEN_SCRIPT   play this script instead of using the terminal, for
                      any host (as --script)
  APP_SCREEN_WEB      serve the window to a browser, for any host (as --web)
  APP_SCREEN_WEB_GRACE  seconds the browser's window waits for a page (60)

Exit statuses:
  0                   the window was left normally
  1                   the window could not start: no terminal, a terminal that
                      cannot draw it, or a module that cannot be loaded
  2                   a wrong option or value, or a script that is wrong
  3                   the trace asked for could not be written whole
  128+N               the window was ended by signal N (130 for Ctrl-C)
)";

void describe(CLI::App& app, Options& o) {
  app.description(
      "Opens the serial-number query window on the terminal, as the application\n"
      "would, or plays a script of user actions instead.\n");
  app.get_formatter()->column_width(22);
  app.footer(footer);
  app.set_version_flag("--version", "consulta " + std::string(app::version::text),
                       "show the version and exit");
  app.add_option("--serial", o.request.serial,
                 "open the window on this serial number\n(up to 15 characters)")
      ->type_name("NUMBER");
  app.add_option("--level", o.request.level,
                 "the user's access level, one character (1 if\nnot given); some queries need a "
                 "higher one")
      ->type_name("C");
  app.add_flag("--continue", o.request.continue_set,
               "continue the screen set that is running\ninstead of starting it anew");
  app.add_option("--module-root", o.module_root,
                 "load the modules from this directory instead\nof the tree beside the program")
      ->type_name("DIR")
      ->check(CLI::Validator(CLI::ExistingDirectory).description(""));
  app.add_option("--script", o.script,
                 "play the user actions of this file and print\nevery screen to standard output "
                 "(README,\n\"Scripts\")")
      ->type_name("FILE")
      ->check(CLI::Validator(CLI::ExistingFile).description(""));
  app.add_option("--web", o.web,
                 "serve the window to one browser at\n[ADDRESS:]PORT (loopback unless ADDRESS is\n"
                 "given; 0 picks a free port); the address to\nopen, with its token, is the first "
                 "line of\nstandard output")
      ->type_name("[ADDRESS:]PORT")
      ->excludes("--script");
  app.add_option("--trace", o.trace,
                 "write a line for every module call, load and\nunload to this file "
                 "(as APP_MODULE_TRACE)")
      ->type_name("FILE");
}

int refused(const std::string& why) {
  std::fprintf(stderr, "consulta: %s\nsee consulta --help\n", why.c_str());
  return usage_error;
}

int run(const Options& o) {
  modcall::take_crash_signals();
  auto call = host::build_call(o.request);
  if (!call) return refused(call.error());
  if (!o.script.empty()) {
    if (const auto script = appscreen::use_script(o.script, scrrun::window_actions); !script) {
      std::fprintf(stderr, "consulta: %s\n", script.error().c_str());
      return usage_error;
    }
  } else if (!o.web.empty()) {
    if (const auto web = appscreen::use_web(o.web); !web) {
      std::fprintf(stderr, "consulta: %s\n", web.error().c_str());
      return cannot_start;
    }
  } else if (const auto terminal = appscreen::use_default(); !terminal) {
    std::fprintf(stderr, "consulta: %s\n", terminal.error().c_str());
    return cannot_start;
  }
  if (!o.module_root.empty()) modcall::set_module_root(o.module_root);
  if (!o.trace.empty()) modcall::set_trace_file(o.trace);

  modcall::CallTableEntry entry{};
  const modcall::ReturnCode rc =
      outside::Kstp2210::call(entry, call->area, call->ctx_word_1, call->ctx_word_2);
  appscreen::finish();
  if (const int signo = appscreen::stop_signal()) return by_signal + signo;
  if (appscreen::script_error()) return usage_error;
  if (!modcall::trace_complete()) return trace_incomplete;
  return rc;
}

int parse_and_run(int argc, char** argv) {
  CLI::App app{"", "consulta"};
  Options options;
  describe(app, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help, --version
  } catch (const CLI::ParseError& e) {
    return refused(e.what());
  }
  return run(options);
}

}  // namespace

// An exception that reaches here ends the run in one line, the terminal
// given back first.
int main(int argc, char** argv) {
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
