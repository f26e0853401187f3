// The web back-end's own server: HTTP and WebSocket by Boost.Beast, on the
// thread that waits for the user, run only while it waits. It serves the
// built page and one WebSocket, and only to requests that carry the token
// and name this server as their host (and origin).
#include "platform/screen/web_server.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>

#include "platform/screen/web_page.h"
#include "platform/screen/web_security.h"

namespace appscreen::web {
namespace serving {
namespace {

constexpr std::size_t body_limit = 1024;
// A request not whole by then is dropped, so that half-sent ones hold
// nothing for long.
constexpr auto request_time = std::chrono::seconds(5);
// How many connections one address may hold at once.
constexpr std::size_t connections_per_address = 16;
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

// One HTTP request a connection: the page, or the WebSocket.
class Request : public std::enable_shared_from_this<Request> {
 public:
  Request(tcp::socket socket, Server& server, Held held)
      : stream_(std::move(socket)), server_(server), held_(std::move(held)) {}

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
      auto socket = std::make_shared<Socket>(stream_.release_socket(), server_, std::move(held_));
      return socket->accept(request);
    }
    answer(server_.response_to(request));
  }

  void refuse(http::status status) {
    auto response = std::make_shared<http::response<http::string_body>>(status, 11);
    response->set(http::field::content_type, "text/plain; charset=utf-8");
    response->body() = std::string(http::obsolete_reason(status)) + "\n";
    response->keep_alive(false);
    response->prepare_payload();
    answer(response);
  }

  // Sent within the request's time, then the connection is closed.
  void answer(const std::shared_ptr<http::response<http::string_body>>& response) {
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response](beast::error_code, std::size_t) {
                        beast::error_code ignored;
                        self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
                      });
  }

  beast::tcp_stream stream_;
  Server& server_;
  Held held_;
  beast::flat_buffer buffer_{header_limit + body_limit};
  http::request_parser<http::string_body> parser_;
};

}  // namespace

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

// A connection from an address that holds as many as it may already is
// closed at once.
void Server::admit(tcp::socket socket) {
  beast::error_code ec;
  const auto peer = socket.remote_endpoint(ec);
  if (ec) return;
  if (const auto it = held_.find(peer.address());
      it != held_.end() && it->second >= connections_per_address)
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
bool Server::allowed(const http::request<http::string_body>& request) const {
  if (!own_path(request.target())) return false;
  const auto host = request[http::field::host];
  if (!names_us(host, port_, loopback_)) return false;
  const auto origin = request.find(http::field::origin);
  if (origin != request.end() && origin->value() != "http://" + std::string(host)) return false;
  if (websocket::is_upgrade(request) && origin == request.end()) return false;
  return true;
}

std::shared_ptr<http::response<http::string_body>> Server::response_to(
    const http::request<http::string_body>& request) const {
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
  return response;
}

}  // namespace serving

app::Result<std::unique_ptr<Channel>> listen(std::string_view where) {
  using namespace serving;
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
