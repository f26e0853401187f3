// The web back-end's own server: HTTP and WebSocket by Boost.Beast
// (web_transport.h), on the thread that waits for the user, run only while
// it waits. It serves the built page and one WebSocket, and only to
// requests that carry the token and name this server as their host (and
// origin).
#include <fcntl.h>
#include <sys/resource.h>

#include "platform/screen/web_transport.h"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <string>

#include "platform/screen/web.h"
#include "platform/screen/web_page.h"
#include "platform/screen/web_security.h"
#include "platform/screen/web_server_library.h"

namespace appscreen::web {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr std::size_t body_limit = 1024;
// A request not whole by then is dropped, so that half-sent ones hold
// nothing for long.
constexpr auto request_time = std::chrono::seconds(5);
// A browser that has not taken a screen within `send_time`, or that leaves
// more than `unsent_limit` unsent, is cut off and counts as lost.
constexpr auto send_time = std::chrono::seconds(30);
constexpr std::size_t unsent_limit = std::size_t{1} << 20;
// How many connections one address may hold at once.
constexpr std::size_t connections_per_address = 16;
// Descriptors kept free of connections for the window itself: the modules
// it loads, the files and data it opens. Connections past the rest are
// closed at once, so that a flood never leaves a module unable to load.
constexpr rlim_t descriptors_for_the_window = 64;
constexpr std::size_t fewest_connections = 4;
// The page's messages taken ahead of the window; past them its connection
// is read no further until the window has caught up.
constexpr std::size_t inbox_limit = 64;
// After a connection could not be taken (no descriptor or memory left), the
// wait before the next try: from the first, doubling up to the last.
constexpr auto first_backoff = std::chrono::milliseconds(10);
constexpr auto last_backoff = std::chrono::milliseconds(1000);

// A Host names this server when it is its port on an address written out
// (no name can be rebound to another address), or "localhost" on a
// loopback address.
bool names_us(std::string_view host, unsigned short port, bool loopback) {
  const std::string suffix = ":" + std::to_string(port);
  if (!host.ends_with(suffix)) return false;
  std::string_view name = host.substr(0, host.size() - suffix.size());
  if (name == "localhost") return loopback;
  if (name.size() > 2 && name.front() == '[' && name.back() == ']')
    name = name.substr(1, name.size() - 2);
  else if (name.find(':') != std::string_view::npos)
    return false;
  boost::system::error_code ec;
  (void)net::ip::make_address(std::string(name), ec);
  return !ec;
}

// The connections held now: in all, and by each client's address.
struct Counts {
  std::size_t total = 0;
  std::map<net::ip::address, std::size_t> by_address;
};

// A connection counted while it lasts.
class Held {
 public:
  Held(Counts& counts, const net::ip::address& address) : counts_(&counts), address_(address) {
    ++counts.total;
    ++counts.by_address[address];
  }
  Held(Held&& other) noexcept
      : counts_(std::exchange(other.counts_, nullptr)), address_(std::move(other.address_)) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Held& operator=(Held&&) = delete;
  ~Held() {
    if (counts_ == nullptr) return;
    --counts_->total;
    const auto it = counts_->by_address.find(address_);
    if (--it->second == 0) counts_->by_address.erase(it);
  }

 private:
  Counts* counts_;
  net::ip::address address_;
};

// As many connections as the descriptors allow, with the window's own kept.
std::size_t connection_limit() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
    return std::numeric_limits<std::size_t>::max();
  if (files.rlim_cur < descriptors_for_the_window + fewest_connections) return fewest_connections;
  return static_cast<std::size_t>(files.rlim_cur - descriptors_for_the_window);
}

// What a message is to the page. The page keeps only the last screen and
// the last state of the busy indicator, and a bell rung twice before it is
// heard rings once: a message waiting to be sent is replaced by a newer one
// of its kind, so a browser that reads nothing costs one of each at most.
enum class Kind { screen, overlay, bell, last };

class Server;

// Every message is written whole: none waits for the answer to the last.
web_transport::Socket without_delay(web_transport::Socket socket) {
  beast::error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  return socket;
}

class Socket : public std::enable_shared_from_this<Socket> {
 public:
  Socket(web_transport::Socket socket, Server& server, Held held)
      : ws_(without_delay(std::move(socket)), {.message_limit = message_limit,
                                               .handshake_time = std::chrono::seconds(10),
                                               .idle_time = std::chrono::seconds(20)}),
        server_(server),
        held_(std::move(held)),
        deadline_(ws_.get_executor()) {}

  void accept(const web_transport::Request& request);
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

  web_transport::WebSocket ws_;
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
    deliver();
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

  [[nodiscard]] std::shared_ptr<web_transport::Response> response_to(
      const web_transport::Request& request) const;
  [[nodiscard]] bool allowed(const web_transport::Request& request) const;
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
  // Runs what is ready until the browser has taken every message, or takes
  // no more for now: the window goes on to its work at once, and a browser
  // that reads nothing holds it up no longer than one that reads.
  void deliver() {
    for (int i = 0; i < 64 && current_ && !current_->idle() && io_.poll_one() > 0; ++i) {
    }
    if (io_.stopped()) io_.restart();
  }
  // Runs until every message is written, a few seconds at most: for the
  // window's last message, and the browsers told it is over.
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
  Counts held_;
  std::size_t most_connections_ = connection_limit();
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

// One HTTP request a connection: the page, or the WebSocket.
class Request : public std::enable_shared_from_this<Request> {
 public:
  Request(tcp::socket socket, Server& server, Held held)
      : stream_(web_transport::Socket(std::move(socket))),
        server_(server),
        held_(std::move(held)) {}

  void start() {
    parser_.header_limit(header_limit);
    parser_.body_limit(body_limit);
    stream_.expires_after(request_time);
    web_transport::async_read(
        stream_, buffer_, parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
  }

 private:
  void on_read(beast::error_code ec) {
    if (ec == http::error::header_limit)
      return refuse(http::status::request_header_fields_too_large);
    if (ec == http::error::body_limit) return refuse(http::status::payload_too_large);
    if (ec) return;
    auto request = parser_.release();
    if (websocket::is_upgrade(request) && server_.allowed(request) &&
        server_.own_path(request.target()) == "ws") {
      stream_.expires_never();
      auto socket = std::make_shared<Socket>(stream_.release_socket(), server_, std::move(held_));
      return socket->accept(request);
    }
    answer(server_.response_to(request));
  }

  void refuse(http::status status) {
    auto response = std::make_shared<web_transport::Response>(status, 11);
    response->set(http::field::content_type, "text/plain; charset=utf-8");
    response->body() = std::string(http::obsolete_reason(status)) + "\n";
    response->keep_alive(false);
    response->prepare_payload();
    answer(response);
  }

  // Sent within the request's time, then the connection is closed.
  void answer(const std::shared_ptr<web_transport::Response>& response) {
    web_transport::async_write(
        stream_, *response, [self = shared_from_this(), response](beast::error_code, std::size_t) {
          beast::error_code ignored;
          self->stream_.socket().shutdown(net::socket_base::shutdown_both, ignored);
        });
  }

  web_transport::HttpStream stream_;
  Server& server_;
  Held held_;
  beast::flat_buffer buffer_{header_limit + body_limit};
  http::request_parser<http::string_body> parser_;
};

void Server::accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
    if (ec) return accept_later(ec);
    backoff_ = {};
    admit(std::move(socket));
    accept();
  });
}

// Out of descriptors or memory, taking the next connection at once would
// fail again at once: the server waits, longer each time, and says so once.
void Server::accept_later(const beast::error_code& ec) {
  if (!accept_failure_told_) {
    accept_failure_told_ = true;
    std::fprintf(stderr, "%s: cannot take a connection (%s); trying again less often\n",
                 program_invocation_short_name, ec.message().c_str());
  }
  backoff_ = std::clamp(backoff_ * 2, std::chrono::milliseconds(first_backoff),
                        std::chrono::milliseconds(last_backoff));
  retry_.expires_after(backoff_);
  retry_.async_wait([this](beast::error_code waited) {
    if (!waited) accept();
  });
}

// A connection past the server's bound, or from an address that holds as
// many as it may already, is closed at once.
void Server::admit(tcp::socket socket) {
  if (held_.total >= most_connections_) return;
  beast::error_code ec;
  const auto peer = socket.remote_endpoint(ec);
  if (ec) return;
  if (const auto it = held_.by_address.find(peer.address());
      it != held_.by_address.end() && it->second >= connections_per_address)
    return;
  std::make_shared<Request>(std::move(socket), *this, Held(held_, peer.address()))->start();
}

std::optional<std::string_view> Server::own_path(std::string_view target) const {
  target = target.substr(0, target.find('?'));
  if (target.size() < token_.size() + 2 || target[0] != '/' || target[token_.size() + 1] != '/')
    return std::nullopt;
  if (!same(target.substr(1, token_.size()), token_)) return std::nullopt;
  return target.substr(token_.size() + 2);
}

// The token, a Host that names this server, and no Origin but its own.
bool Server::allowed(const web_transport::Request& request) const {
  if (!own_path(request.target())) return false;
  const auto host = request[http::field::host];
  if (!names_us(host, port_, loopback_)) return false;
  const auto origin = request.find(http::field::origin);
  if (origin != request.end() && origin->value() != "http://" + std::string(host)) return false;
  if (websocket::is_upgrade(request) && origin == request.end()) return false;
  return true;
}

std::shared_ptr<web_transport::Response> Server::response_to(
    const web_transport::Request& request) const {
  auto response = std::make_shared<web_transport::Response>(http::status::ok, 11);
  const auto path = own_path(request.target());
  const Asset* asset = path ? page_asset(*path) : nullptr;
  if (!allowed(request)) {
    response->result(http::status::forbidden);
  } else if (request.method() != http::verb::get && request.method() != http::verb::head) {
    response->result(http::status::method_not_allowed);
    response->set(http::field::allow, "GET, HEAD");
  } else if (asset == nullptr) {
    response->result(http::status::not_found);
  }
  if (response->result() == http::status::ok) {
    response->set(http::field::content_type, asset->type);
    if (request.method() == http::verb::get) response->body() = std::string(asset->content);
  } else {
    response->set(http::field::content_type, "text/plain; charset=utf-8");
    response->body() =
        std::to_string(response->result_int()) + " " + std::string(response->reason()) + "\n";
  }
  for (const auto& [name, value] : security_headers) response->set(name, value);
  response->keep_alive(false);
  response->prepare_payload();
  if (request.method() == http::verb::head && response->result() == http::status::ok)
    response->body().clear();
  return response;
}

void Socket::accept(const web_transport::Request& request) {
  ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
    if (ec) return;
    self->open_ = true;
    self->server_.connected(self);
    self->read();
  });
}

void Socket::read() {
  if (!server_.takes_more(this)) {
    paused_ = true;
    return;
  }
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) return self->lost();
    if (self->ws_.got_text())
      self->server_.arrived(self.get(), beast::buffers_to_string(self->buffer_.data()));
    self->buffer_.consume(self->buffer_.size());
    self->read();
  });
}

void Socket::resume() {
  if (!paused_ || !open_) return;
  paused_ = false;
  read();
}

void Socket::send(Kind kind, std::string message) {
  if (!open_ || closing_) return;
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (it->kind != kind) {
      ++it;
      continue;
    }
    unsent_ -= it->text.size();
    it = waiting_.erase(it);
  }
  unsent_ += message.size();
  waiting_.push_back({kind, std::move(message)});
  if (unsent_ > unsent_limit) return cut();
  if (!writing_) write();
}

void Socket::write() {
  if (waiting_.empty()) {
    writing_ = false;
    if (closing_ && open_) {
      ws_.async_close([self = shared_from_this()](beast::error_code) { self->open_ = false; });
    }
    return;
  }
  writing_ = true;
  in_flight_ = std::move(waiting_.front().text);
  waiting_.pop_front();
  deadline_.expires_after(send_time);
  deadline_.async_wait([self = weak_from_this()](beast::error_code ec) {
    const auto socket = self.lock();
    // The write may have ended as the time ran out: then it is set anew.
    if (!ec && socket && socket->deadline_.expiry() <= net::steady_timer::clock_type::now())
      socket->cut();
  });
  ws_.async_write_text(in_flight_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    self->deadline_.expires_at(net::steady_timer::time_point::max());
    self->unsent_ -= self->in_flight_.size();
    if (ec) {
      self->waiting_.clear();
      self->unsent_ = 0;
      self->writing_ = false;
      return self->lost();
    }
    self->write();
  });
}

void Socket::retire(std::string last) {
  if (!open_ || closing_) return;
  const auto self = shared_from_this();  // through a cut, should it come to that
  send(Kind::last, std::move(last));
  closing_ = true;
  server_.retiring(weak_from_this());
}

// The browser takes nothing more: its connection is dropped, and it is lost
// as a closed one is.
void Socket::cut() {
  const auto self = shared_from_this();
  ws_.cut();
  lost();
}

void Socket::lost() {
  open_ = false;
  server_.gone(this);
}

}  // namespace

Listening listen_here(std::string_view where) {
  std::string address = "127.0.0.1";
  std::string_view port_text = where;
  if (const auto colon = where.rfind(':'); colon != std::string_view::npos) {
    address = std::string(where.substr(0, colon));
    port_text = where.substr(colon + 1);
    if (address.size() > 2 && address.front() == '[' && address.back() == ']')
      address = address.substr(1, address.size() - 2);
  }
  unsigned port = 0;
  const auto [end, ec] =
      std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
  if (ec != std::errc{} || end != port_text.data() + port_text.size() || port > 65535)
    return app::Failure{"the web address must be [ADDRESS:]PORT, not \"" + std::string(where) +
                        "\""};
  boost::system::error_code bad;
  const auto ip = net::ip::make_address(address, bad);
  if (bad) return app::Failure{"\"" + address + "\" is not an IP address to listen on"};
  const auto token = random_token();
  if (!token) return app::Failure{"no random bytes for the token"};
  try {
    auto server =
        std::make_unique<Server>(tcp::endpoint(ip, static_cast<unsigned short>(port)), *token);
    const std::string host = ip.is_v6() ? "[" + ip.to_string() + "]" : ip.to_string();
    std::printf("http://%s:%u/%s/\n", host.c_str(), server->port(), token->c_str());
    std::fflush(stdout);
    return std::unique_ptr<Channel>(std::move(server));
  } catch (const boost::system::system_error& e) {
    return app::Failure{"cannot listen on " + std::string(where) + ": " + e.code().message()};
  }
}

}  // namespace appscreen::web
