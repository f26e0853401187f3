// Running a program of the project from a benchmark, and counting its
// instructions with callgrind where valgrind is installed.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace bench {

// Runs a program to its end, its output thrown away and its errors to
// `errors_to`; its exit status, or -1 when it did not run or end normally.
inline int run(std::vector<std::string> args, const std::string& errors_to = "/dev/null") {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, errors_to.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

constexpr const char* valgrind = "/usr/bin/valgrind";

inline bool have_valgrind() { return access(valgrind, X_OK) == 0; }

// The instructions callgrind counts for a program run to a normal end,
// inside the functions named only when some are; nothing when it did not.
inline std::optional<double> instructions(const std::vector<std::string>& program,
                                          const std::vector<std::string>& only_in = {}) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("bench-callgrind-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string log = dir / "callgrind.log";
  std::vector<std::string> args{valgrind, "--tool=callgrind",
                                "--callgrind-out-file=" + (dir / "callgrind.out").string()};
  if (!only_in.empty()) args.emplace_back("--collect-atstart=no");
  for (const std::string& entry : only_in) args.push_back("--toggle-collect=" + entry);
  args.insert(args.end(), program.begin(), program.end());
  const int status = run(args, log);
  std::ifstream in(log);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove_all(dir);
  std::smatch m;
  static const std::regex collected("Collected : ([0-9]+)");
  if (status != 0 || !std::regex_search(text, m, collected)) return std::nullopt;
  return std::stod(m[1].str());
}

}  // namespace bench
