/*
 * Starts a program with its outputs sent to two temporary files, and reads those files back to
 * tell what it has said so far or how it ended. A Running owns one child process: pid_ is positive
 * from a successful start until the child has been waited for, and the destructor kills only while
 * it is. run() starts and waits in one expression, and screens() can then cut up the text it
 * returns.
 */
#include "tests/dialogue/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace dialogue_test {

Running::Running(const std::vector<std::string>& args, const std::vector<std::string>& env)
    : out_(std::make_unique<TempFile>()), err_(std::make_unique<TempFile>()) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out_->path().c_str(), O_WRONLY | O_TRUNC,
                                   0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, err_->path().c_str(), O_WRONLY | O_TRUNC,
                                   0);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Compares up to and including the "=", so an entry "A=1" replaces A but leaves AB alone.
  const auto overridden = [&](std::string_view entry) {
    for (const auto& e : env)
      if (entry.starts_with(e.substr(0, e.find('=') + 1))) return true;
    return false;
  };
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e)
    if (!overridden(*e)) envp.push_back(*e);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  // The destructor does not run after this throw, but the two TempFile members are still destroyed
  // and their files removed.
  if (spawned != 0) throw std::runtime_error("cannot start " + args.front());
  pid_ = pid;
}

Running::~Running() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool Running::says_now(const std::string& part) const {
  return err_->read().find(part) != std::string::npos;
}

bool Running::says(const std::string& part) const {
  for (int i = 0; i < 500; ++i) {
    if (says_now(part)) return true;
    usleep(20'000);
  }
  return false;
}

// Call this only once waitpid has reaped the child: its number may then pass to another process,
// so it is forgotten here and the destructor sends no signal.
Outcome Running::ended(int wstatus) {
  pid_ = -1;
  return {WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1,
          WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0, out_->read(), err_->read()};
}

// Polls every 20 ms, so 10 seconds is 500 tries. On a timeout pid_ is kept, and the caller can
// wait again or let the destructor end the child.
Outcome Running::wait(int seconds) {
  for (int i = 0; i < seconds * 50; ++i) {
    int wstatus = 0;
    if (waitpid(pid_, &wstatus, WNOHANG) == pid_) return ended(wstatus);
    usleep(20'000);
  }
  return {-1, -1, out_->read(), err_->read()};
}

Outcome Running::wait_for_end() {
  int wstatus = 0;
  waitpid(pid_, &wstatus, 0);
  return ended(wstatus);
}

Outcome run(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  return Running(args, env).wait_for_end();
}

// The output "a\n>>> quit\nb\n" gives two screens: no action with "a\n", then "quit" with "b\n".
// Empty output still gives one empty screen.
std::vector<Screen> screens(const std::string& out) {
  constexpr std::string_view echo = ">>> ";
  std::vector<Screen> result(1);
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(echo))
      result.push_back({line.substr(echo.size()), ""});
    else
      result.back().text += line + "\n";
  }
  return result;
}

std::string consulta() { return CONSULTA_PATH; }

std::string source_file(const std::string& relative) {
  return std::string(SOURCE_DIR) + "/" + relative;
}

TempFile::TempFile(const std::string& content) {
  std::string name = "/tmp/dialogue-test-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) throw std::runtime_error("cannot make a temporary file");
  close(fd);
  path_ = name;
  std::ofstream(path_) << content;
}

TempFile::~TempFile() { unlink(path_.c_str()); }

// Opens the file anew each time, so it sees what a running child has written up to now.
std::string TempFile::read() const {
  std::ifstream in(path_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TempDir::TempDir() {
  std::string name = "/tmp/dialogue-test-XXXXXX";
  if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make a directory");
  path_ = name;
}

TempDir::~TempDir() { std::filesystem::remove_all(path_); }

void TempDir::broken_module(const std::string& relative) const {
  const auto file = std::filesystem::path(path_) / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream{file} << "not a module";
}

// A root of "/tmp/t" gives "APP_MODULE_ROOT=/tmp/t:" followed by the production tree, ready for
// the env of run().
std::string in_front_of_the_tree(const std::string& root) {
  return "APP_MODULE_ROOT=" + root + ":" + APP_MODULE_TREE;
}

}  // namespace dialogue_test
