// The WebSocket of a browser of the web back-end's own server.
#include <algorithm>
#include <string>

#include "platform/screen/web_server.h"

namespace appscreen::web::serving {
namespace {

// A browser that has not taken a screen within `send_time`, or that leaves
// more than `unsent_limit` unsent, is cut off and counts as lost.
constexpr auto send_time = std::chrono::seconds(30);
constexpr std::size_t unsent_limit = std::size_t{1} << 20;

}  // namespace

Socket::Socket(tcp::socket socket, Server& server, Held held)
    : ws_(std::move(socket)),
      server_(server),
      held_(std::move(held)),
      deadline_(ws_.get_executor()) {}

Socket::~Socket() = default;

void Socket::accept(const http::request<http::string_body>& request) {
  // Every message is written whole: none waits for the answer to the last.
  beast::error_code ignored;
  ws_.next_layer().set_option(tcp::no_delay(true), ignored);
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
      ws_.async_close(websocket::close_code::normal,
                      [self = shared_from_this()](beast::error_code) { self->open_ = false; });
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
  ws_.text(true);
  ws_.async_write(net::buffer(in_flight_),
                  [self = shared_from_this()](beast::error_code ec, std::size_t) {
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
  beast::error_code ignored;
  ws_.next_layer().close(ignored);
  lost();
}

void Socket::lost() {
  open_ = false;
  server_.gone(this);
}

}  // namespace appscreen::web::serving
