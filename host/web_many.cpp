// consulta-web-many: serves the query window to many users, one consulta
// for each window, behind a reverse proxy that signs them in.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "host/levels.h"
#include "host/web_front.h"
#include "modcall/version.h"

namespace {

// As consulta's: README, "Exit statuses".
constexpr int cannot_start = 1;
constexpr int usage_error = 2;

constexpr const char* footer = R"(
It listens only on the Unix socket PATH, made afresh with mode 0660: who may
connect is up to the folder that holds it and the socket's group, which
should let in the reverse proxy alone. The proxy signs users in, passes the
WebSocket at "ws" beside the page through, and sets X-Forwarded-User to the
signed-in user, dropping whatever the browser sent under that name; a
request that names a user in more than one header, or in a spelling with
'_', is answered 400. A WebSocket is taken only from a page of an --origin
given, or with none given, of the address the request was sent to (its Host,
as the proxy passes it on).

Exit statuses:
  1                   it could not start: the socket, or no consulta
  2                   a wrong option or value, or a levels file that is wrong
  128+N               it was stopped by signal N, every window ended first
)";

// Follows the running program's own link, as argv[0] may be a bare name:
// /usr/bin/consulta-web-many gives /usr/bin/consulta. If the link cannot be read, the plain
// relative name is used.
std::string beside_this_program() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("consulta") : (self.parent_path() / "consulta").string();
}

// "SCHEME://HOST[:PORT]", the way a browser writes a page's origin.
std::string origin_problem(const std::string& origin) {
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (!origin.starts_with(scheme)) continue;
    const std::string_view rest = std::string_view(origin).substr(scheme.size());
    if (!rest.empty() && rest.find_first_of("/?#@ ") == std::string_view::npos) return {};
  }
  return "an origin is SCHEME://HOST[:PORT], not \"" + origin + "\"";
}

// Plain numbers for CLI11 to parse, turned into chrono seconds afterwards. These defaults
// overwrite those in Settings, so a change of default has to be made in both, and in the help
// texts that quote it.
struct Seconds {
  unsigned grace = 60;
  unsigned page_timeout = 30;
};

// Binds each option to a field by reference, so both structs must outlive the parse, which is what
// fills them.
void describe(CLI::App& app, many::Settings& s, Seconds& seconds) {
  app.description(
      "Serves the serial-number query window to many users at once, each\n"
      "window a consulta of its own, behind a reverse proxy that signs them in.\n");
  app.get_formatter()->column_width(26);
  app.footer(footer);
  app.set_version_flag("--version", "consulta-web-many " + std::string(app::version::text),
                       "show the version and exit");
  app.add_option("--socket", s.socket, "listen on this Unix socket, and only there")
      ->type_name("PATH")
      ->required();
  auto* level = app.add_option("--level", s.level, "every user's access level, one character")
                    ->type_name("C")
                    ->check([](const std::string& c) {
                      return many::is_level(c) ? "" : "a level is one character, not \"" + c + "\"";
                    });
  // Excludes --level: giving both is a parse error, so a single source decides the levels. The
  // empty description keeps the validator's own wording out of the help.
  app.add_option("--levels", s.levels,
                 "\"USER LEVEL\" lines: a window only for a user\nnamed there, at that level")
      ->type_name("FILE")
      ->check(CLI::Validator(CLI::ExistingFile).description(""))
      ->excludes(level);
  app.add_option("--max-sessions", s.max_sessions, "windows at once (100)")
      ->type_name("N")
      ->check(CLI::Range(1, 100000).description(""));
  // Zero is allowed: a window whose page is lost can then not be taken up again, since no time is
  // left in which to return.
  app.add_option("--grace", seconds.grace,
                 "seconds a window waits for its page to come\nback before it ends as on F10 (60)")
      ->type_name("SECONDS")
      ->check(CLI::Range(0, 86399).description(""));
  // At least 1, as the same number limits each write to a page, and zero would expire as soon as
  // the write began.
  app.add_option("--page-timeout", seconds.page_timeout,
                 "seconds a page may take nothing it is sent,\nor answer nothing, before it counts "
                 "as lost\n(30)")
      ->type_name("SECONDS")
      ->check(CLI::Range(1, 3600).description(""));
  app.add_option("--trace-dir", s.trace_dir, "write the trace of window N to\nDIR/session-N.trace")
      ->type_name("DIR")
      ->check(CLI::Validator(CLI::ExistingDirectory).description(""));
  // May be given several times; the check runs on each value by itself.
  app.add_option("--origin", s.origins,
                 "take WebSockets only from pages of this\norigin (the proxy's address), and of "
                 "the\nothers given")
      ->type_name("SCHEME://HOST[:PORT]")
      ->check(origin_problem);
  app.add_option("--consulta", s.consulta, "the consulta to run (the one beside this\nprogram)")
      ->type_name("PATH")
      ->check(CLI::Validator(CLI::ExistingFile).description(""));
}

// Gives every wrong option the documented status 2 in place of CLI11's own exit codes, and serves
// for a bad levels file too.
int refused(const std::string& why) {
  std::fprintf(stderr, "consulta-web-many: %s\nsee consulta-web-many --help\n", why.c_str());
  return usage_error;
}

int parse_and_serve(int argc, char** argv) {
  CLI::App app{"", "consulta-web-many"};
  many::Settings settings;
  Seconds seconds;
  describe(app, settings, seconds);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // Success derives from ParseError, so it has to be caught first; otherwise --help and
    // --version would be refused as mistakes.
    return app.exit(e);  // --help, --version
  } catch (const CLI::ParseError& e) {
    return refused(e.what());
  }
  settings.grace = std::chrono::seconds(seconds.grace);
  settings.page_timeout = std::chrono::seconds(seconds.page_timeout);
  // Read here only to find a mistake before serving starts, with the result dropped, because the
  // file is read again for every window.
  if (!settings.levels.empty())
    if (const auto levels = many::read_levels(settings.levels); !levels)
      return refused(levels.error());
  if (settings.consulta.empty()) settings.consulta = beside_this_program();
  // Checked once at the start, so that a program that cannot be run is reported now with status 1
  // and not when the first user opens a window.
  if (::access(settings.consulta.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "consulta-web-many: cannot run %s\n", settings.consulta.c_str());
    return cannot_start;
  }
  return many::serve(settings);
}

}  // namespace

// An exception that gets this far is reported and ends in the same status as any other failure to
// start.
int main(int argc, char** argv) {
  try {
    return parse_and_serve(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "consulta-web-many: %s\n", e.what());
  }
  return cannot_start;
}
