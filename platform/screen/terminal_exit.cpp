// Giving the terminal back from every way out, without curses: the
// terminal's modes as they were found and the strings that leave curses
// mode, kept where a signal handler can reach them.
#include "platform/screen/terminal_exit.h"

#include <curses.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>

#include "modcall/module_call.h"
#include "platform/screen/backend.h"

namespace appscreen::terminal {
namespace {

// The signals that end the process where it stands: the terminal is given
// back, and the signal then does what it did before the terminal started
// (the default, or the handler that was there).
constexpr int fatal_signals[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

struct WaysOut {
  int fd = -1;
  termios modes{};
  char text[256] = {};
  std::size_t length = 0;
  volatile std::sig_atomic_t owed = 0;
  bool taken = false;
  struct sigaction before_fatal[std::size(fatal_signals)] = {};
  std::terminate_handler before_terminate = nullptr;
};
WaysOut ways_out;

void on_fatal_signal(int signo) {
  give_back();
  for (std::size_t i = 0; i < std::size(fatal_signals); ++i)
    if (fatal_signals[i] == signo) sigaction(signo, &ways_out.before_fatal[i], nullptr);
  // Delivered again once this handler returns, to the action restored.
  raise(signo);
}

void on_terminate() {
  give_back();
  if (ways_out.before_terminate != nullptr) ways_out.before_terminate();
  std::abort();
}

void take_ways_out() {
  if (ways_out.taken) return;
  ways_out.taken = true;
  take_stop_signals();
  before_ending_at_once(give_back);
  struct sigaction fatal {};
  fatal.sa_handler = on_fatal_signal;
  sigemptyset(&fatal.sa_mask);
  for (std::size_t i = 0; i < std::size(fatal_signals); ++i)
    sigaction(fatal_signals[i], &fatal, &ways_out.before_fatal[i]);
  ways_out.before_terminate = std::set_terminate(on_terminate);
  modcall::at_fatal_end(give_back);
}

}  // namespace

app::Result<> keep_modes_and_take_ways_out(int fd) {
  ways_out.fd = fd;
  if (tcgetattr(fd, &ways_out.modes) != 0)
    return app::Failure{std::string("the terminal's modes cannot be read: ") +
                        std::strerror(errno)};
  take_ways_out();
  return {};
}

void give_back_from_terminfo() {
  ways_out.length = 0;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"})
    if (const char* value = terminfo_string(name)) give_back_also(value);
}

void give_back_also(std::string_view text) {
  if (ways_out.length + text.size() > sizeof ways_out.text) return;
  std::memcpy(ways_out.text + ways_out.length, text.data(), text.size());
  ways_out.length += text.size();
}

const char* terminfo_string(const char* name) {
  const char* value = tigetstr(name);
  // terminfo's mark for a capability that is not a string.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

void send(std::string_view text) noexcept {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(ways_out.fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

bool owed() { return ways_out.owed != 0; }

void set_owed(bool owed) { ways_out.owed = owed ? 1 : 0; }

void give_back() noexcept {
  if (!ways_out.owed) return;
  ways_out.owed = 0;
  send({ways_out.text, ways_out.length});
  tcsetattr(ways_out.fd, TCSADRAIN, &ways_out.modes);
}

}  // namespace appscreen::terminal
