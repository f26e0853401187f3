// The signals that end the screen set as F10 does, for every back-end: the
// first is noted for the window to end through its shutdown; a second one
// ends the process where it stands.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

#include "platform/screen/backend.h"

namespace appscreen {
namespace {

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

struct StopSignals {
  struct sigaction before[std::size(stop_signals)] = {};
  bool taken = false;
  volatile std::sig_atomic_t received = 0;
  void (*give_back)() noexcept = nullptr;
  // A pipe written once a signal comes; -1 until something waits on it.
  int wake[2] = {-1, -1};
};
StopSignals state;

void on_stop_signal(int signo) {
  if (state.received != 0) {
    if (state.give_back != nullptr) state.give_back();
    _exit(128 + signo);
  }
  state.received = signo;
  const int saved = errno;
  if (state.wake[1] >= 0 && write(state.wake[1], "!", 1) < 0) {
    // Full already: it is readable, which is all it is for.
  }
  errno = saved;
}

}  // namespace

void take_stop_signals() {
  if (state.taken) return;
  state.taken = true;
  struct sigaction stop {};
  stop.sa_handler = on_stop_signal;
  sigemptyset(&stop.sa_mask);
  for (const int signo : stop_signals) sigaddset(&stop.sa_mask, signo);
  stop.sa_flags = 0;  // no restart: a read waiting for a key comes back
  for (std::size_t i = 0; i < std::size(stop_signals); ++i)
    sigaction(stop_signals[i], &stop, &state.before[i]);
}

void leave_stop_signals() {
  if (!state.taken) return;
  state.taken = false;
  for (std::size_t i = 0; i < std::size(stop_signals); ++i)
    sigaction(stop_signals[i], &state.before[i], nullptr);
}

void before_ending_at_once(void (*give_back)() noexcept) { state.give_back = give_back; }

int stop_signal_received() { return state.received; }

int stop_signal_descriptor() {
  if (state.wake[0] < 0 && pipe2(state.wake, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  if (state.received != 0 && write(state.wake[1], "!", 1) < 0) {
    // Readable already.
  }
  return state.wake[0];
}

}  // namespace appscreen
