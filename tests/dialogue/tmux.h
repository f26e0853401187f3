// consulta on a real terminal: a tmux server of the test's own, driven by
// keys as a person would, the screen read back with capture-pane.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/dialogue/process.h"

namespace dialogue_test {

class Tmux {
 public:
  // Runs `command` in the shell of a terminal of `columns` by `rows`.
  explicit Tmux(const std::string& command, int columns = 120, int rows = 40);
  ~Tmux();
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  [[nodiscard]] bool started() const { return started_; }
  void keys(const std::vector<std::string>& keys);
  void resize(int columns, int rows);
  // Everything the program writes from now on, as it writes it, into `path`.
  void record_output(const std::string& path);
  // Pastes `text` as the terminal does, in brackets when the program asked.
  void paste(const std::string& text);
  // The same with the text of `file`, for a paste longer than a command line.
  void paste_file(const std::string& file);
  [[nodiscard]] std::string screen();
  // With the terminal's escapes for attributes and character sets: a run of
  // line-drawing characters starts with "\x0e" (shift out).
  [[nodiscard]] std::string screen_with_attributes();

  // Polls the screen until it shows what is wanted, for at most ten seconds.
  [[nodiscard]] testing::AssertionResult shows(const std::function<bool(const std::string&)>& want,
                                               const std::string& what);
  [[nodiscard]] testing::AssertionResult shows(const std::string& text);

 private:
  Outcome tmux(std::vector<std::string> args);
  std::string socket_;
  bool started_ = false;
};

// Whether tmux is there to run the tests of the terminal.
[[nodiscard]] bool have_tmux();

// The shell command that runs consulta with `args`, after `before` (say,
// variables of its environment), and then reports how the terminal was
// left: "EXIT=<status>", and "MODES=same" when the terminal's modes are
// those it had before, "MODES=changed" otherwise. No core file is written.
[[nodiscard]] std::string consulta_then_report(const std::string& before = "",
                                               const std::string& args = "");

}  // namespace dialogue_test
