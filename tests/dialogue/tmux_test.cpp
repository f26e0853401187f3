// The window on a real terminal: consulta in tmux, driven by keys as a
// person would, the screen read back with capture-pane.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "tests/dialogue/process.h"
#include "tests/support/options.h"

namespace {

using dialogue_test::run;
using namespace std::chrono_literals;

// A tmux server of the test's own, gone with the object.
class Tmux {
 public:
  explicit Tmux(const std::string& command) : socket_("dialogue-test-" + std::to_string(getpid())) {
    started_ = tmux({"-f", "/dev/null", "new-session", "-d", "-s", "window", "-x", "120", "-y",
                     "40", command})
                   .status == 0;
  }
  ~Tmux() { (void)tmux({"kill-server"}); }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  [[nodiscard]] bool started() const { return started_; }
  void keys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "window"};
    args.insert(args.end(), keys.begin(), keys.end());
    (void)tmux(args);
  }
  void resize(int columns, int rows) {
    (void)tmux({"resize-window", "-t", "window", "-x", std::to_string(columns), "-y",
                std::to_string(rows)});
  }
  [[nodiscard]] std::string screen() { return tmux({"capture-pane", "-p", "-t", "window"}).out; }

  // Polls the screen until it shows what is wanted, for at most ten seconds.
  [[nodiscard]] testing::AssertionResult shows(const std::function<bool(const std::string&)>& want,
                                               const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    std::string last;
    while (std::chrono::steady_clock::now() < deadline) {
      last = screen();
      if (want(last)) return testing::AssertionSuccess();
      std::this_thread::sleep_for(50ms);
    }
    return testing::AssertionFailure() << "the screen never showed " << what << ":\n" << last;
  }
  [[nodiscard]] testing::AssertionResult shows(const std::string& text) {
    return shows([&](const std::string& s) { return s.find(text) != std::string::npos; },
                 "\"" + text + "\"");
  }

 private:
  dialogue_test::Outcome tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/tmux", "-u", "-L", socket_});
    return run(args, {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"});
  }
  std::string socket_;
  bool started_ = false;
};

TEST(Terminal, AQueryFromStartToEndAsAPersonRunsIt) {
  if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux(dialogue_test::consulta() + "; echo \"EXIT=$?\"; sleep 600");
  ASSERT_TRUE(tmux.started());

  ASSERT_TRUE(tmux.shows("Opções de consulta:"));
  const std::string first = tmux.screen();
  for (const auto& o : expected::options)
    EXPECT_NE(first.find(o.text), std::string::npos) << o.text;

  tmux.keys({"KS23A00012345", "Tab"});
  ASSERT_TRUE(tmux.shows("Refrigerador Frost Free 410 L Inox 220 V"));

  for (int i = 0; i < 8; ++i) tmux.keys({"Down"});
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.shows("Opção escolhida: Status do Número de Série  [KSTP2239]"));

  tmux.keys({"F5"});
  ASSERT_TRUE(tmux.shows("Módulo KSTP2239"));
  tmux.keys({"Enter"});
  ASSERT_TRUE(tmux.shows(
      [](const std::string& s) {
        return s.find("Módulo KSTP2239") == std::string::npos &&
               s.find("> Opções de consulta:") != std::string::npos;
      },
      "the window again"));

  // Redrawn at the new size, the keys on the last row.
  tmux.resize(90, 30);
  ASSERT_TRUE(tmux.shows(
      [](const std::string& s) {
        std::vector<std::string> rows;
        for (std::size_t at = 0, next; at < s.size(); at = next + 1) {
          next = s.find('\n', at);
          if (next == std::string::npos) next = s.size();
          rows.push_back(s.substr(at, next - at));
        }
        return rows.size() == 30 && rows[29].find("Esc 5 = F5") != std::string::npos;
      },
      "the keys on row 30"));

  tmux.keys({"Escape", "0"});  // F10 without a function key
  EXPECT_TRUE(tmux.shows("EXIT=0"));
}

}  // namespace
