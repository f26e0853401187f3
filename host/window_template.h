// The many-user server's windows, each forked from one consulta that has
// already started: its libraries loaded and relocated by the dynamic loader
// once for every window, their pages shared copy-on-write. The template is
// started as a window would be, with the windows' environment, and holds
// nothing of any user: no module of it has been called, no page's pipe or
// level has reached it. What makes a window its own (its pipes, its command
// line) is handed to it after the fork.
#pragma once

#include <sys/types.h>

#include <array>
#include <deque>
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
// windows forked from it, which become children of this process too. It is
// asked for windows without waiting, and answers in the order asked.
class Template {
 public:
  // `environment` is every window's; `consulta` the program that serves.
  Template(std::string consulta, std::vector<std::string> environment);
  ~Template();
  Template(const Template&) = delete;
  Template& operator=(const Template&) = delete;

  // Asks for a window with `args` after the program's name; false, with
  // errno set, when it cannot be asked. A template that has gone is started
  // again once.
  bool ask(const std::vector<std::string>& args);
  // Where the next answer is read once it can be; -1 when no template runs.
  [[nodiscard]] int control() const { return control_; }
  // The answer to the oldest request not answered: its window, or nothing
  // with errno set: EAGAIN while the answer has not come, EPIPE when the
  // template has gone (and every answer awaited from it with it), another
  // when it could not fork the window.
  std::optional<Window> answer();
  // The template taken for gone: ended, and its answers awaited in vain.
  void give_up();
  // Whether `pid` is the template's, or an earlier template's (then
  // forgotten).
  bool was_template(pid_t pid);

 private:
  bool start();
  bool send(const std::string& text);

  using Ends = std::array<int, 2>;  // a window's input and output, ours
  std::string consulta_;
  std::vector<std::string> environment_;
  pid_t pid_ = -1;
  int control_ = -1;
  std::deque<Ends> waiting_;
  std::size_t lost_ = 0;  // answers awaited from templates that have gone
  std::vector<pid_t> retired_;
};

}  // namespace host::window_template
