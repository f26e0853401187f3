// consulta: opens the serial-number query window as the application would,
// by calling KSTP2210 through the module run-time, and exits with the
// entry's return code.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "common/module_call.h"
#include "host/caller.h"
#include "outside/kstp2210.h"
#include "platform/screen/screen.h"
#include "platform/scrrun/actions.h"

namespace {

// Exit statuses besides the entry's return code (README, "Exit status").
constexpr int script_failed = 2;
constexpr int trace_incomplete = 3;

struct Options {
  host::Request request;
  std::string module_root;
  std::string script;
  std::string trace;
};

void describe(CLI::App& app, Options& o) {
  app.description(
      "Opens the serial-number query window KSTP2210 on the terminal, as the application "
      "would, and exits with the low 8 bits of the entry's return code.");
  app.add_option("--serial", o.request.serial,
                 "open the window on this serial number (up to 15 characters): \"1\" in "
                 "CA-PARAM-FLAG, the number in CA-PARAM-DATA");
  app.add_option("--level", o.request.level, "the caller's level CA-LEVEL, one character")
      ->capture_default_str();
  app.add_flag("--continue", o.request.continue_set,
               "continue the running screen set: \"N\" in CA-NEW-SET instead of \"S\"");
  app.add_option("--module-root", o.module_root,
                 "load the modules from this tree instead of the one beside the program")
      ->check(CLI::ExistingDirectory);
  app.add_option("--script", o.script,
                 "play the user actions of this script and print every screen to standard "
                 "output instead of using the terminal (see the README, \"Scripts\")")
      ->check(CLI::ExistingFile);
  app.add_option("--trace", o.trace,
                 "write a line for every module call, load and unload to this file "
                 "(also APP_MODULE_TRACE)");
}

int run(const Options& o) {
  modcall::take_crash_signals();
  auto call = host::build_call(o.request);
  if (!call) {
    std::fprintf(stderr, "consulta: %s\n", call.error().c_str());
    return EXIT_FAILURE;
  }
  std::string error;
  if (!o.script.empty() && !appscreen::use_script(o.script, scrrun::window_actions, error)) {
    std::fprintf(stderr, "consulta: %s\n", error.c_str());
    return EXIT_FAILURE;
  }
  if (!o.module_root.empty()) modcall::set_module_root(o.module_root);
  if (!o.trace.empty()) modcall::set_trace_file(o.trace);

  modcall::CallTableEntry entry{};
  const modcall::ReturnCode rc =
      outside::Kstp2210::call(entry, call->area, call->ctx_word_1, call->ctx_word_2);
  appscreen::finish();
  if (appscreen::script_error()) return script_failed;
  if (!modcall::trace_complete()) return trace_incomplete;
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"consulta"};
  Options options;
  describe(app, options);
  CLI11_PARSE(app, argc, argv);
  return run(options);
}
