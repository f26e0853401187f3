/*
 * Drives a terminal by running the tmux program once per operation: each method builds an argument
 * list, and tmux() adds the server's socket and waits for the result. The terminal's state lives
 * in that server, so the object keeps only the socket's name and whether the session started.
 * Sending methods drop their result; a caller sees the effect by polling with shows().
 */
#include "tests/dialogue/tmux.h"

#include <unistd.h>

#include <chrono>
#include <thread>

namespace dialogue_test {

using namespace std::chrono_literals;

namespace {
// Each server its own socket, so that one never meets the last one going.
int servers = 0;
}  // namespace

// The process id separates test programs running side by side: the second server of process 4321
// gets "dialogue-test-4321-2".
Tmux::Tmux(const std::string& command, int columns, int rows)
    : socket_("dialogue-test-" + std::to_string(getpid()) + "-" + std::to_string(++servers)) {
  // /dev/null keeps a user's tmux configuration out, and -d lets the command return while the
  // session runs on.
  started_ = tmux({"-f", "/dev/null", "new-session", "-d", "-s", "window", "-x",
                   std::to_string(columns), "-y", std::to_string(rows), command})
                 .status == 0;
}

Tmux::~Tmux() { (void)tmux({"kill-server"}); }

void Tmux::keys(const std::vector<std::string>& keys) {
  // tmux presses an element that names a key, such as "Tab", and types others as text; a leading
  // "-H" makes the rest hexadecimal bytes.
  std::vector<std::string> args = {"send-keys", "-t", "window"};
  args.insert(args.end(), keys.begin(), keys.end());
  (void)tmux(args);
}

void Tmux::resize(int columns, int rows) {
  (void)tmux(
      {"resize-window", "-t", "window", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void Tmux::record_output(const std::string& path) {
  (void)tmux({"pipe-pane", "-o", "-t", "window", "cat >> " + path});
}

void Tmux::paste(const std::string& text) {
  (void)tmux({"set-buffer", "--", text});
  (void)tmux({"paste-buffer", "-p", "-t", "window"});
}

void Tmux::paste_file(const std::string& file) {
  (void)tmux({"load-buffer", file});
  (void)tmux({"paste-buffer", "-p", "-t", "window"});
}

std::string Tmux::screen() { return tmux({"capture-pane", "-p", "-t", "window"}).out; }

std::string Tmux::screen_with_attributes() {
  return tmux({"capture-pane", "-e", "-p", "-t", "window"}).out;
}

testing::AssertionResult Tmux::shows(const std::function<bool(const std::string&)>& want,
                                     const std::string& what) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  std::string last;
  while (std::chrono::steady_clock::now() < deadline) {
    // Kept outside the loop so that a failure can print the last screen seen.
    last = screen();
    if (want(last)) return testing::AssertionSuccess();
    std::this_thread::sleep_for(50ms);
  }
  return testing::AssertionFailure() << "the screen never showed " << what << ":\n" << last;
}

testing::AssertionResult Tmux::shows(const std::string& text) {
  return shows([&](const std::string& s) { return s.find(text) != std::string::npos; },
               "\"" + text + "\"");
}

Outcome Tmux::tmux(std::vector<std::string> args) {
  args.insert(args.begin(), {"/usr/bin/tmux", "-u", "-L", socket_});
  return run(args, {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
}

bool have_tmux() { return access("/usr/bin/tmux", X_OK) == 0; }

std::string consulta_then_report(const std::string& before, const std::string& args) {
  // $? is read straight after consulta, before stty replaces it; the sleep keeps the terminal open
  // for reading the report.
  return "ulimit -c 0; modes=$(stty -g); " + before + " " + consulta() + " " + args +
         "; echo \"EXIT=$?\"; [ \"$(stty -g)\" = \"$modes\" ] && echo MODES=same || echo "
         "MODES=changed; sleep 600";
}

}  // namespace dialogue_test
