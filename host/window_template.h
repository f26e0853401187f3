// The many-user server's windows, each forked from one consulta that has
// already started: its libraries loaded and relocated by the dynamic loader
// once for every window, their pages shared copy-on-write. The template is
// started as a window would be, with the windows' environment, and holds
// nothing of any user: no module of it has been called, no page's pipe or
// level has reached it. What makes a window its own (its pipes, its command
// line) is handed to it after the fork.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace host::window_template {

// consulta's part: when `argv` is consulta started as the template
// (consulta-web-many does so), this serves the server's requests and
// returns only in each window it forks, with `argc` and `argv` the
// window's own; the template itself ends when the server has gone.
// Otherwise it returns at once and changes nothing.
void serve_if_asked(int& argc, char**& argv);

// A window started: its process and the ends of its pipes that are the
// server's.
struct Window {
  pid_t pid;
  int input;   // its standard input, ours to write
  int output;  // its standard output, ours to read
};

// consulta-web-many's part: one template, a child of this process, and the
// windows forked from it, which become children of this process too.
class Template {
 public:
  // `environment` is every window's; `consulta` the program that serves.
  Template(std::string consulta, std::vector<std::string> environment);
  ~Template();
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  // A window with `args` after the program's name; nothing, with errno set,
  // when none could be started. A template that has gone is started again
  // once.
  std::optional<Window> start_window(const std::vector<std::string>& args);
  // The template's process; -1 before the first window.
  [[nodiscard]] pid_t pid() const { return pid_; }

 private:
  bool start();
  std::optional<Window> ask(const std::vector<std::string>& args);

  std::string consulta_;
  std::vector<std::string> environment_;
  pid_t pid_ = -1;
  int control_ = -1;
};

}  // namespace host::window_template
