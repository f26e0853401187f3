// CLI11's reading of consulta's command line (command_line_cli.h): every
// option, the help and the refusal of a wrong line.
#include "host/command_line_cli.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <type_traits>
#include <variant>

namespace host {
namespace {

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
  // CLI11 takes an empty string from a check as a pass and any other text as the error to show.
  // Without this check, --trace "" would leave o.trace empty, which the run reads as no trace
  // asked for.
  return value.empty() ? "an empty value names nothing" : "";
}

// [ADDRESS:]PORT with a port from 0 to 65535; the address is the server's to judge.
std::string web_place(const std::string& value) {
  // The last colon is the one that splits, so an address with colons of its own stays whole:
  // "[::1]:8080" gives "8080". With no colon the whole value is the port.
  const auto colon = value.rfind(':');
  const std::string port = colon == std::string::npos ? value : value.substr(colon + 1);
  // std::stoul would accept a sign or leading blanks and throws on no digits or on overflow, so
  // the text is limited to one to five digits before it is converted. "99999" passes here and
  // falls to the 65535 limit below.
  const bool digits = !port.empty() && port.size() <= 5 &&
                      port.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoul(port) > 65535)
    return "\"" + value + "\" is not [ADDRESS:]PORT with a PORT from 0 to 65535";
  return "";
}

// The options, in the order --help lists them.
void describe(CLI::App& app, Options& o) {
  // Each description is given once its option is made: given to add_option,
  // it would be copied three times over.
  for (const CommonOption& common : common_options) {
    const std::string name = std::string("--") + common.name;
    // Both branches must return the same type, CLI::Option*, for std::visit to accept the lambda.
    // The branch is chosen at compile time from the field's type: a FlagField becomes a switch
    // without a value, anything else an option that takes one.
    CLI::Option* option = std::visit(
        [&](auto field) {
          using Field = decltype(field);
          if constexpr (std::is_same_v<Field, FlagField>)
            return app.add_flag(name, field(o));
          else
            return app.add_option(name, field(o));
        },
        common.field);
    option->description(common.description);
    if (common.value != Value::none) option->type_name(common.value_name);
    // The validator is copied with an empty description because CLI11 would otherwise add the
    // validator's own words to the type name in the help.
    if (common.value == Value::existing_file)
      option->check(CLI::Validator(CLI::ExistingFile).description(""));
    if (common.value == Value::existing_directory)
      option->check(CLI::Validator(CLI::ExistingDirectory).description(""));
  }
  // This comes after the loop because excludes() looks "--script" up by name among the options
  // already made, and throws when it is not there. The exclusion holds in whichever order the two
  // are given.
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
  // These texts are set only once help has been asked for, so an ordinary line never pays for
  // them.
  app.description(
      "Opens the serial-number query window on the terminal, as the application\n"
      "would, or plays a script of user actions instead.\n");
  app.get_formatter()->column_width(22);
  app.footer(footer);
  return app.help();
}

}  // namespace
}  // namespace host

host::Reading consulta_read_command_line(int argc, char** argv, host::Options* options,
                                         std::string* refusal) {
  CLI::App app{"", "consulta"};
  // The options are bound by reference, so parsing writes straight into the caller's *options,
  // which must outlive the parse.
  host::describe(app, *options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(host::help(app).c_str(), stdout);
    return host::Reading::help_shown;
  } catch (const CLI::ParseError& e) {
    *refusal = e.what();
    return host::Reading::refused;
  }
  return host::Reading::options;
}
