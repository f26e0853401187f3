// The web back-end's own server in its parts: the server, which takes the
// connections and answers their HTTP requests (web_server.cpp), and the
// WebSocket of a browser (web_socket.cpp), each compiled on its own, as
// Boost.Beast's templates make every part a long compile.
#pragma once

#include <fcntl.h>

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/screen/web.h"

// Nothing of it is the library's interface.
#pragma GCC visibility push(hidden)

namespace appscreen::web::serving {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// The page's messages taken ahead of the window; past them its connection
// is read no further until the window has caught up.
constexpr std::size_t inbox_limit = 64;

// A connection counted against its client's address while it lasts.
class Held {
 public:
  using Counts = std::map<net::ip::address, std::size_t>;
  Held(Counts& counts, const net::ip::address& address) : counts_(&counts), address_(address) {
    ++counts[address];
  }
  Held(Held&& other) noexcept
      : counts_(std::exchange(other.counts_, nullptr)), address_(std::move(other.address_)) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Held& operator=(Held&&) = delete;
  ~Held() {
    if (counts_ == nullptr) return;
    const auto it = counts_->find(address_);
    if (--it->second == 0) counts_->erase(it);
  }

 private:
  Counts* counts_;
  net::ip::address address_;
};

// What a message is to the page. The page keeps only the last screen and
// the last state of the busy indicator, and a bell rung twice before it is
// heard rings once: a message waiting to be sent is replaced by a newer one
// of its kind, so a browser that reads nothing costs one of each at most.
enum class Kind { screen, overlay, bell, last };

class Server;

class Socket : public std::enable_shared_from_this<Socket> {
 public:
  Socket(tcp::socket socket, Server& server, Held held);
  ~Socket();
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  void accept(const http::request<http::string_body>& request);
  void send(Kind kind, std::string message);
  // Told it is replaced, then closed.
  void retire(std::string last);
  // Reads again once the window has taken what was read ahead.
  void resume();
  [[nodiscard]] bool idle() const { return waiting_.empty() && !writing_; }
  [[nodiscard]] bool open() const { return open_; }

 private:
  struct Outgoing {
    Kind kind;
    std::string text;
  };

  void read();
  void write();
  void cut();
  void lost();

  // On the socket itself: the WebSocket keeps the times.
  websocket::stream<tcp::socket> ws_;
  Server& server_;
  Held held_;
  beast::flat_buffer buffer_;
  std::deque<Outgoing> waiting_;
  std::string in_flight_;
  std::size_t unsent_ = 0;      // waiting and in flight, in bytes
  net::steady_timer deadline_;  // for the message in flight
  bool writing_ = false;
  bool paused_ = false;
  bool open_ = false;
  bool closing_ = false;
};

class Server final : public Channel {
 public:
  Server(const tcp::endpoint& endpoint, std::string token)
      : acceptor_(io_, endpoint), retry_(io_), wake_(io_), token_(std::move(token)) {
    port_ = acceptor_.local_endpoint().port();
    loopback_ = endpoint.address().is_loopback();
    // A stop signal wakes the wait for the browser.
    if (const int fd = fcntl(stop_signal_descriptor(), F_DUPFD_CLOEXEC, 0); fd >= 0) {
      wake_.assign(fd);
      wake_.async_wait(net::posix::descriptor_base::wait_read, [](beast::error_code) {});
    }
    accept();
  }

  [[nodiscard]] unsigned short port() const { return port_; }

  void show(std::string screen) override {
    screen_ = std::move(screen);
    if (current_) current_->send(Kind::screen, screen_);
    poll();
  }

  void overlay(std::string message) override {
    overlay_ = message.empty() ? R"({"t":"idle"})" : std::move(message);
    if (current_) current_->send(Kind::overlay, overlay_);
    flush();
  }

  void tell(std::string message) override {
    if (current_) current_->send(Kind::bell, std::move(message));
  }

  std::optional<std::string> receive(Clock::time_point until) override {
    while (inbox_.empty() && Clock::now() < until && stop_signal_received() == 0) {
      io_.run_one_until(until);
      if (io_.stopped()) io_.restart();
    }
    if (inbox_.empty()) return std::nullopt;
    std::string message = std::move(inbox_.front());
    inbox_.pop_front();
    ++heard_;
    if (current_) current_->resume();
    return message;
  }

  std::optional<Clock::time_point> unconnected_since() const override {
    if (current_ && current_->open()) return std::nullopt;
    return lost_;
  }

  std::size_t heard() const override { return heard_; }

  bool reconnects() const override { return true; }

  void close(std::string last) override {
    if (current_) current_->retire(std::move(last));
    current_.reset();
    boost::system::error_code ec;
    acceptor_.close(ec);
    retry_.cancel();
    flush();
  }

  // ---- for the connections ----

  void connected(const std::shared_ptr<Socket>& socket) {
    if (current_) current_->retire(R"({"t":"taken"})");
    current_ = socket;
    inbox_.clear();
    heard_ = 0;
    if (!screen_.empty()) socket->send(Kind::screen, screen_);
    if (!overlay_.empty()) socket->send(Kind::overlay, overlay_);
  }

  // Whether `socket` may read its next message now.
  [[nodiscard]] bool takes_more(const Socket* socket) const {
    return socket != current_.get() || inbox_.size() < inbox_limit;
  }

  void arrived(const Socket* socket, std::string message) {
    if (socket == current_.get()) inbox_.push_back(std::move(message));
  }

  void gone(const Socket* socket) {
    if (socket != current_.get()) return;
    current_.reset();
    lost_ = Clock::now();
  }

  void retiring(std::weak_ptr<Socket> socket) {
    std::erase_if(retired_, [](const std::weak_ptr<Socket>& s) { return s.expired(); });
    retired_.push_back(std::move(socket));
  }

  [[nodiscard]] std::shared_ptr<http::response<http::string_body>> response_to(
      const http::request<http::string_body>& request) const;
  [[nodiscard]] bool allowed(const http::request<http::string_body>& request) const;
  [[nodiscard]] std::optional<std::string_view> own_path(std::string_view target) const;

 private:
  void accept();
  void accept_later(const beast::error_code& ec);
  void admit(tcp::socket socket);
  // Runs some of what is ready, without waiting: enough for the screen's
  // write to go on, and never so much that a flood of connections keeps
  // the window from its user's next key.
  void poll() {
    for (int i = 0; i < 16 && io_.poll_one() > 0; ++i) {
    }
    if (io_.stopped()) io_.restart();
  }
  // Runs until every message is written, a few seconds at most.
  void flush() {
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (current_ && !current_->idle() && Clock::now() < until) {
      io_.run_one_until(until);
      if (io_.stopped()) io_.restart();
    }
    poll();
    for (int i = 0; i < 50 && !retired_.empty(); ++i) {
      io_.run_one_for(std::chrono::milliseconds(20));
      if (io_.stopped()) io_.restart();
      std::erase_if(retired_, [](const std::weak_ptr<Socket>& s) { return s.expired(); });
    }
  }

  // Before the context, whose end ends the connections that count in them.
  Held::Counts held_;
  std::vector<std::weak_ptr<Socket>> retired_;
  net::io_context io_;
  tcp::acceptor acceptor_;
  net::steady_timer retry_;
  std::chrono::milliseconds backoff_{0};
  bool accept_failure_told_ = false;
  net::posix::stream_descriptor wake_;
  std::string token_;
  unsigned short port_ = 0;
  bool loopback_ = true;
  std::shared_ptr<Socket> current_;
  std::deque<std::string> inbox_;
  std::size_t heard_ = 0;  // of the browser connected now
  std::string screen_;
  std::string overlay_;
  Clock::time_point lost_ = Clock::now();
};

}  // namespace appscreen::web::serving

#pragma GCC visibility pop
