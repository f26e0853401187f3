// Runs a program as a person or a script would, without a terminal:
// standard input from /dev/null, both outputs captured.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace dialogue_test {

struct Outcome {
  int status;  // exit status, or -1 when the program did not exit normally
  int signal;  // the signal that ended it, or 0
  std::string out;
  std::string err;
};

// `env` entries ("NAME=value") are added to this process's environment,
// in place of any of the same name.
[[nodiscard]] Outcome run(const std::vector<std::string>& args,
                          const std::vector<std::string>& env = {});

class TempFile;

// A program started as run() starts it, left running for the test to act
// on while it runs; killed and waited for with the object.
class Running {
 public:
  explicit Running(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
  ~Running();
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  [[nodiscard]] int pid() const { return pid_; }
  // Whether standard error holds `part`: now, or within ten seconds.
  [[nodiscard]] bool says_now(const std::string& part) const;
  [[nodiscard]] bool says(const std::string& part) const;
  // How it ended, for at most `seconds`; status and signal -1 when it is still running.
  [[nodiscard]] Outcome wait(int seconds = 10);
  [[nodiscard]] Outcome wait_for_end();

 private:
  Outcome ended(int wstatus);
  std::unique_ptr<TempFile> out_, err_;
  int pid_ = -1;
};

// The host's output split at every action a script echoes: the first
// screen has no action.
struct Screen {
  std::string action;
  std::string text;
};
[[nodiscard]] std::vector<Screen> screens(const std::string& out);

// The host under test, and a file of the source tree.
[[nodiscard]] std::string consulta();
[[nodiscard]] std::string source_file(const std::string& relative);

// A file of its own for a test, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& content = "");
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string read() const;

 private:
  std::string path_;
};

// A directory of its own, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::string& path() const { return path_; }
  // A file at `relative` that no loader takes for a module.
  void broken_module(const std::string& relative) const;

 private:
  std::string path_;
};

// The environment entry that searches `root` in front of the production
// module tree.
[[nodiscard]] std::string in_front_of_the_tree(const std::string& root);

}  // namespace dialogue_test
