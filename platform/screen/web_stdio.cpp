// The web back-end over standard input and output, one message a line, for
// a server in front that serves the page and starts one process for each
// window (consulta-web-many). Besides the page's messages, that server says
// when its browser comes and goes, in lines that open with the byte 0xFF,
// which no page can send (a WebSocket text message is UTF-8, which never
// holds that byte, and the server drops any that does):
//
//   \xFFlost        the browser is gone; another may take the window up
//   \xFFconnected   a browser is connected again (the one before it, if
//                   still there, has been told the window is taken)
//
// A process starts connected. The end of standard input means the server in
// front has gone: nothing comes back, and the window is closed at once.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "platform/screen/web.h"

namespace appscreen::web {
namespace {

constexpr char control = '\xFF';
constexpr std::string_view said_lost = "\xFFlost";
constexpr std::string_view said_connected =
    "\xFF"
    "connected";

class Stdio final : public Channel {
 public:
  // Standard output is kept for the messages alone; whatever else the
  // process writes there goes to standard error.
  // A write after the server has gone fails instead of ending the process,
  // so that the shutdown still runs.
  Stdio() : out_(dup(STDOUT_FILENO)), stop_signal_(stop_signal_descriptor()) {
    signal(SIGPIPE, SIG_IGN);
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
  }
  ~Stdio() override {
    if (out_ >= 0) ::close(out_);
  }

  void show(std::string screen) override { line(screen); }
  void overlay(std::string message) override {
    line(message.empty() ? R"({"t":"idle"})" : message);
  }
  void tell(std::string message) override { line(message); }

  std::optional<std::string> receive(Clock::time_point until) override {
    for (;;) {
      while (auto message = take_line()) {
        if (!message->empty() && message->front() == control) {
          hear_server(*message);
          continue;
        }
        ++heard_;
        return message;
      }
      if (ended_) return std::nullopt;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) return std::nullopt;
      // A stop signal ends the wait at once, whenever it comes.
      std::array<pollfd, 2> ready{{{STDIN_FILENO, POLLIN, 0}, {stop_signal_, POLLIN, 0}}};
      const int count = ::poll(ready.data(), stop_signal_ >= 0 ? 2 : 1,
                               static_cast<int>(std::min<long long>(left.count(), 1000)));
      if (stop_signal_received() != 0) return std::nullopt;
      if (count < 0 && errno != EINTR) return end();
      if (count <= 0 || (ready[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char chunk[4096];
      const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return end();
      pending_.append(chunk, static_cast<std::size_t>(n));
      if (pending_.size() > message_limit && pending_.find('\n') == std::string::npos) return end();
    }
  }

  std::optional<Clock::time_point> unconnected_since() const override {
    if (ended_ || !connected_) return lost_;
    return std::nullopt;
  }
  std::size_t heard() const override { return heard_; }
  bool reconnects() const override { return !ended_; }
  void close(std::string last) override {
    line(last);
    if (out_ >= 0) ::close(out_);
    out_ = -1;
  }

 private:
  std::optional<std::string> take_line() {
    const auto newline = pending_.find('\n');
    if (newline == std::string::npos) return std::nullopt;
    std::string message = pending_.substr(0, newline);
    pending_.erase(0, newline + 1);
    if (!message.empty() && message.back() == '\r') message.pop_back();
    if (message.size() > message_limit) {
      end();
      return std::nullopt;
    }
    return message;
  }
  // What the server in front says of its browser.
  void hear_server(std::string_view message) {
    if (message == said_lost && connected_) {
      connected_ = false;
      lost_ = Clock::now();
    } else if (message == said_connected) {
      connected_ = true;
      heard_ = 0;
    }
  }
  // The server in front is gone: nothing more comes.
  std::nullopt_t end() {
    if (!ended_ && connected_) lost_ = Clock::now();
    ended_ = true;
    return std::nullopt;
  }
  void line(std::string_view message) {
    if (out_ < 0) return;
    std::string whole(message);
    whole += '\n';
    for (std::size_t done = 0; done < whole.size();) {
      const ssize_t n = ::write(out_, whole.data() + done, whole.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  int out_;
  int stop_signal_;  // readable once a stop signal has come
  std::string pending_;
  bool ended_ = false;
  bool connected_ = true;
  std::size_t heard_ = 0;
  Clock::time_point lost_{};
};

}  // namespace

std::unique_ptr<Channel> stdio_channel() { return std::make_unique<Stdio>(); }

}  // namespace appscreen::web
