// The web back-end's own server: HTTP and WebSocket by Boost.Beast, on the
// thread that waits for the user, run only while it waits. It serves the
// built page and one WebSocket, and only to requests that carry the token
// and name this server as their host (and origin).
#define BOOST_BEAST_USE_STD_STRING_VIEW
// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <charconv>
#include <cstdio>
#include <deque>
#include <string>

#include "platform/screen/web.h"
#include "platform/screen/web_page.h"
#include "platform/screen/web_security.h"

namespace appscreen::web {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr std::size_t body_limit = 1024;
constexpr auto request_time = std::chrono::seconds(10);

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

class Server;

class Socket : public std::enable_shared_from_this<Socket> {
 public:
  Socket(tcp::socket socket, Server& server) : ws_(std::move(socket)), server_(server) {}

  void accept(const http::request<http::string_body>& request);
  void send(std::string message);
  // Told it is replaced, then closed.
  void retire(std::string last);
  [[nodiscard]] bool idle() const { return outbox_.empty() && !writing_; }
  [[nodiscard]] bool open() const { return open_; }

 private:
  void read();
  void write();
  void lost();

  websocket::stream<beast::tcp_stream> ws_;
  Server& server_;
  beast::flat_buffer buffer_;
  std::deque<std::string> outbox_;
  bool writing_ = false;
  bool open_ = false;
  bool closing_ = false;
};

class Server final : public Channel {
 public:
  Server(const tcp::endpoint& endpoint, std::string token)
      : acceptor_(io_, endpoint), token_(std::move(token)) {
    port_ = acceptor_.local_endpoint().port();
    loopback_ = endpoint.address().is_loopback();
    accept();
  }

  [[nodiscard]] unsigned short port() const { return port_; }

  void show(std::string screen) override {
    screen_ = std::move(screen);
    if (current_) current_->send(screen_);
    poll();
  }

  void overlay(std::string message) override {
    overlay_ = message.empty() ? R"({"t":"idle"})" : std::move(message);
    if (current_) current_->send(overlay_);
    flush();
  }

  void tell(std::string message) override {
    if (current_) current_->send(std::move(message));
  }

  std::optional<std::string> receive(Clock::time_point until) override {
    while (inbox_.empty() && Clock::now() < until) {
      io_.run_one_until(until);
      if (io_.stopped()) io_.restart();
    }
    if (inbox_.empty()) return std::nullopt;
    std::string message = std::move(inbox_.front());
    inbox_.pop_front();
    ++heard_;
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
    flush();
  }

  // ---- for the sockets ----

  void connected(const std::shared_ptr<Socket>& socket) {
    if (current_) current_->retire(R"({"t":"taken"})");
    current_ = socket;
    inbox_.clear();
    heard_ = 0;
    if (!screen_.empty()) socket->send(screen_);
    if (!overlay_.empty()) socket->send(overlay_);
  }

  void arrived(const Socket* socket, std::string message) {
    if (socket == current_.get()) inbox_.push_back(std::move(message));
  }

  void gone(const Socket* socket) {
    if (socket != current_.get()) return;
    current_.reset();
    lost_ = Clock::now();
  }

  void respond(beast::tcp_stream& stream, http::request<http::string_body>& request);
  [[nodiscard]] bool allowed(const http::request<http::string_body>& request) const;
  [[nodiscard]] std::optional<std::string_view> own_path(std::string_view target) const;

 private:
  void accept();
  // Runs what is ready without waiting.
  void poll() {
    io_.poll();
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

 public:
  std::vector<std::weak_ptr<Socket>> retired_;

 private:
  net::io_context io_;
  tcp::acceptor acceptor_;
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
  Request(tcp::socket socket, Server& server) : stream_(std::move(socket)), server_(server) {}

  void start() {
    parser_.header_limit(header_limit);
    parser_.body_limit(body_limit);
    stream_.expires_after(request_time);
    http::async_read(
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
      auto socket = std::make_shared<Socket>(stream_.release_socket(), server_);
      return socket->accept(request);
    }
    server_.respond(stream_, request);
  }

  void refuse(http::status status) {
    auto response = std::make_shared<http::response<http::string_body>>(status, 11);
    response->set(http::field::content_type, "text/plain; charset=utf-8");
    response->body() = std::string(http::obsolete_reason(status)) + "\n";
    response->keep_alive(false);
    response->prepare_payload();
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response](beast::error_code, std::size_t) {
                        beast::error_code ignored;
                        self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
                      });
  }

  beast::tcp_stream stream_;
  Server& server_;
  beast::flat_buffer buffer_{header_limit + body_limit};
  http::request_parser<http::string_body> parser_;
};

void Server::accept() {
  acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
    if (!ec) std::make_shared<Request>(std::move(socket), *this)->start();
    accept();
  });
}

std::optional<std::string_view> Server::own_path(std::string_view target) const {
  target = target.substr(0, target.find('?'));
  if (target.size() < token_.size() + 2 || target[0] != '/' || target[token_.size() + 1] != '/')
    return std::nullopt;
  if (!same(target.substr(1, token_.size()), token_)) return std::nullopt;
  return target.substr(token_.size() + 2);
}

// The token, a Host that names this server, and no Origin but its own.
bool Server::allowed(const http::request<http::string_body>& request) const {
  if (!own_path(request.target())) return false;
  const auto host = request[http::field::host];
  if (!names_us(host, port_, loopback_)) return false;
  const auto origin = request.find(http::field::origin);
  if (origin != request.end() && origin->value() != "http://" + std::string(host)) return false;
  if (websocket::is_upgrade(request) && origin == request.end()) return false;
  return true;
}

void Server::respond(beast::tcp_stream& stream, http::request<http::string_body>& request) {
  auto response = std::make_shared<http::response<http::string_body>>(http::status::ok, 11);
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
  auto owner = std::make_shared<beast::tcp_stream>(std::move(stream));
  http::async_write(*owner, *response, [owner, response](beast::error_code, std::size_t) {
    beast::error_code ignored;
    owner->socket().shutdown(tcp::socket::shutdown_both, ignored);
  });
}

void Socket::accept(const http::request<http::string_body>& request) {
  ws_.read_message_max(message_limit);
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = std::chrono::seconds(10);
  timeout.idle_timeout = std::chrono::seconds(20);
  timeout.keep_alive_pings = true;
  ws_.set_option(timeout);
  ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
    if (ec) return;
    self->open_ = true;
    self->server_.connected(self);
    self->read();
  });
}

void Socket::read() {
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) return self->lost();
    if (self->ws_.got_text())
      self->server_.arrived(self.get(), beast::buffers_to_string(self->buffer_.data()));
    self->buffer_.consume(self->buffer_.size());
    self->read();
  });
}

void Socket::send(std::string message) {
  if (!open_ || closing_) return;
  outbox_.push_back(std::move(message));
  if (!writing_) write();
}

void Socket::write() {
  if (outbox_.empty()) {
    writing_ = false;
    if (closing_ && open_) {
      ws_.async_close(websocket::close_code::normal,
                      [self = shared_from_this()](beast::error_code) { self->open_ = false; });
    }
    return;
  }
  writing_ = true;
  ws_.text(true);
  ws_.async_write(net::buffer(outbox_.front()),
                  [self = shared_from_this()](beast::error_code ec, std::size_t) {
                    self->outbox_.pop_front();
                    if (ec) {
                      self->outbox_.clear();
                      self->writing_ = false;
                      return self->lost();
                    }
                    self->write();
                  });
}

void Socket::retire(std::string last) {
  if (!open_ || closing_) return;
  outbox_.push_back(std::move(last));
  closing_ = true;
  server_.retired_.push_back(weak_from_this());
  if (!writing_) write();
}

void Socket::lost() {
  open_ = false;
  server_.gone(this);
}

}  // namespace

app::Result<std::unique_ptr<Channel>> listen(std::string_view where) {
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
