// consulta: opens the serial-number query window as the application would,
// by calling KSTP2210 through the module run-time, and exits with the
// entry's return code.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "host/caller.h"
#include "host/window_template.h"
#include "modcall/appscreen/screen.h"
#include "modcall/module_call.h"
#include "modcall/outside/kstp2210.h"
#include "modcall/version.h"
#include "platform/scrrun/actions.h"
#include "platform/scrrun/screen_set.h"

namespace {

// Exit statuses besides the entry's own return code; README, "Exit statuses".
constexpr int cannot_start = 1;      // no terminal, or one that cannot draw the window
constexpr int usage_error = 2;       // the command line or the script is wrong
constexpr int trace_incomplete = 3;  // the trace asked for could not be written whole
constexpr int window_refused = 4;    // the window's start-up ended it before it opened
constexpr int module_ended_run = 5;  // a module ended the process instead of returning
constexpr int by_signal = 128;       // plus the number of the signal that ended the window

struct Options {
  host::Request request;
  std::string module_root;
  std::string script;
  std::string web;
  std::string trace;
  std::string screen_set;  // to check, instead of opening the window
  bool version = false;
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
  2                   a wrong option or value, a script that is wrong, or a
                      screen set that --check-screen-set finds wrong
  3                   the trace asked for cannot be written there, or could
                      not be written whole
  4                   the window did not open: its start-up refused the serial
                      number or found no options, or its screen set is missing
                      or wrong; the message is on standard error as well
  5                   a module ended the process itself instead of returning
                      (exit, STOP RUN); one line names it
  128+N               the window was ended by signal N (130 for Ctrl-C)
)";

// Values that name nothing are wrong, not left out.
std::string not_empty(const std::string& value) {
  return value.empty() ? "an empty value names nothing" : "";
}

// [ADDRESS:]PORT with a port from 0 to 65535; the address is the server's to judge.
std::string web_place(const std::string& value) {
  const auto colon = value.rfind(':');
  const std::string port = colon == std::string::npos ? value : value.substr(colon + 1);
  const bool digits = !port.empty() && port.size() <= 5 &&
                      port.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoul(port) > 65535)
    return "\"" + value + "\" is not [ADDRESS:]PORT with a PORT from 0 to 65535";
  return "";
}

// Declaring an option costs more than reading one (CLI11 compares its names
// with every option declared before it), and most command lines give only
// options that come first in --help. The options are declared in two parts,
// in that order, the second part only when the first does not take the
// whole line.

// The options --help lists first.
void describe_first_part(CLI::App& app, Options& o) {
  // Each description is given once its option is made: given to add_option,
  // it would be copied three times over.

  // Taken after the whole line is parsed, so that a wrong option beside it
  // is refused all the same.
  app.add_flag("--version", o.version)->description("show the version and exit");
  app.add_option("--serial", o.request.serial)
      ->description("open the window on this serial number\n(up to 15 characters)")
      ->type_name("NUMBER");
  app.add_option("--level", o.request.level)
      ->description(
          "the user's access level, one character (1 if\nnot given); some queries need a "
          "higher one")
      ->type_name("C");
  app.add_flag("--continue", o.request.continue_set)
      ->description("continue the screen set that is running\ninstead of starting it anew");
  app.add_option("--module-root", o.module_root)
      ->description("load the modules from this directory instead\nof the tree beside the program")
      ->type_name("DIR")
      ->check(CLI::Validator(CLI::ExistingDirectory).description(""));
  app.add_option("--script", o.script)
      ->description(
          "play the user actions of this file and print\nevery screen to standard output "
          "(README,\n\"Scripts\")")
      ->type_name("FILE")
      ->check(CLI::Validator(CLI::ExistingFile).description(""));
}

// The options --help lists after them.
void describe_second_part(CLI::App& app, Options& o) {
  app.add_option("--web", o.web)
      ->description(
          "serve the window to one browser at\n[ADDRESS:]PORT (loopback unless ADDRESS is\n"
          "given; 0 picks a free port); the address to\nopen, with its token, is the first "
          "line of\nstandard output")
      ->type_name("[ADDRESS:]PORT")
      ->check(web_place)
      ->excludes("--script");
  app.add_option("--trace", o.trace)
      ->description(
          "write a line for every module call, load and\nunload to this file "
          "(as APP_MODULE_TRACE)")
      ->type_name("FILE")
      ->check(not_empty);
  app.add_option("--check-screen-set", o.screen_set)
      ->description(
          "check this screen-set file as the window would\nread it, and exit: nothing "
          "said when it is\ngood, else one line with its line and column")
      ->type_name("FILE")
      ->check(not_empty);
}

// What --help shows: the options, and what is said only there (what the
// program does, its environment, its exit statuses).
std::string help(CLI::App& app) {
  app.description(
      "Opens the serial-number query window on the terminal, as the application\n"
      "would, or plays a script of user actions instead.\n");
  app.get_formatter()->column_width(22);
  app.footer(footer);
  return app.help();
}

// Whether the options declared so far take the whole line without a word
// against it. What they left over, a mistake or --help is the whole
// parser's to answer, and nothing of this reading is kept then.
bool first_part_takes_it_all(CLI::App& app, int argc, char** argv) {
  app.allow_extras();
  try {
    app.parse(argc, argv);
  } catch (const CLI::Error&) {
    return false;
  }
  return app.remaining_size() == 0;
}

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

// The options of the command line, or the exit status of a run that ends
// with them. The parser is gone before the window opens, and its memory
// with it.
std::optional<int> parse(int argc, char** argv, Options& options) {
  CLI::App app{"", "consulta"};
  describe_first_part(app, options);
  if (!first_part_takes_it_all(app, argc, argv)) {
    options = Options{};
    describe_second_part(app, options);
    app.allow_extras(false);
    try {
      app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
      std::fputs(help(app).c_str(), stdout);
      return 0;
    } catch (const CLI::ParseError& e) {
      return refused(e.what());
    }
  }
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
