// The WebSocket of a page of the many-user server.
#include <string>

#include "host/web_front_serving.h"
#include "platform/screen/web.h"

namespace many::serving {

// Carries one page's messages both ways. What is sent waits in a queue that is written one message
// at a time, each completion starting the next, while reading gives the window one message and
// goes on only if the window allows it. Every pending operation holds a shared pointer to the
// page, which keeps it alive until its handlers have run. Failures and timeouts meet in one place,
// where the window is told once that its page is gone.
Page::Page(local::socket socket, Ticket ticket, std::chrono::seconds patience)
    : ws_(std::move(socket)),
      timer_(ws_.get_executor()),
      ticket_(std::move(ticket)),
      patience_(patience) {}

Page::~Page() = default;

void Page::open(const http::request<http::empty_body>& request,
                const std::function<void(const std::shared_ptr<Page>&)>& then) {
  ws_.read_message_max(appscreen::web::message_limit);
  websocket::stream_base::timeout timeout{};
  timeout.handshake_timeout = request_time;
  timeout.idle_timeout = patience_;
  // A page whose user is merely idle answers the pings, so the idle timeout closes only one that
  // has stopped answering.
  timeout.keep_alive_pings = true;
  ws_.set_option(timeout);
  ws_.async_accept(request, [self = shared_from_this(), then](beast::error_code ec) {
    if (ec) return;
    self->read();
    then(self);
  });
}

void Page::send(std::string_view message) {
  if (gone_ || closing_) return;
  // The message being written still counts: with 1,048,000 bytes unsent, 576 more are taken and
  // 577 cut the page.
  if (unsent_ + message.size() > unsent_limit) {
    log("closed a page that left 1 MiB unsent");
    return cut();
  }
  unsent_ += message.size();
  outbox_.emplace_back(message);
  if (!writing_) write();
}

void Page::finish(std::string_view last) {
  if (!last.empty()) send(last);
  // Set after the last message is queued, as send() drops everything once it is set.
  closing_ = true;
  if (!writing_) write();
}

void Page::write() {
  if (gone_) return;
  if (outbox_.empty()) {
    // Stays true once closing, so a second finish() cannot start a second close.
    writing_ = closing_;
    if (closing_) close();
    return;
  }
  writing_ = true;
  ws_.text(true);
  start_timer();
  // The buffer points into the front string, which therefore stays queued until the write
  // completes; appending to a deque does not move it.
  ws_.async_write(net::buffer(outbox_.front()),
                  [self = shared_from_this()](beast::error_code ec, std::size_t) {
                    self->stop_timer();
                    if (ec) return self->lost();
                    self->unsent_ -= self->outbox_.front().size();
                    self->outbox_.pop_front();
                    self->write();
                  });
}

void Page::close() {
  start_timer();
  ws_.async_close(websocket::close_code::normal,
                  [self = shared_from_this()](beast::error_code) { self->cut(); });
}

void Page::start_timer() {
  timer_.expires_after(patience_);
  timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
    // One that ran out as it was set again is of the message before.
    if (ec || self->timer_.expiry() > net::steady_timer::clock_type::now()) return;
    log("closed a page that took nothing for " + std::to_string(self->patience_.count()) + " s");
    self->cut();
  });
}

void Page::stop_timer() { timer_.expires_at(net::steady_timer::time_point::max()); }

void Page::cut() {
  stop_timer();
  beast::error_code ignored;
  ws_.next_layer().close(ignored);
  lost();
}

void Page::read() {
  if (reading_ || gone_) return;
  reading_ = true;
  ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    self->reading_ = false;
    if (ec == beast::error::timeout)
      log("closed a page that answered nothing for " + std::to_string(self->patience_.count()) +
          " s");
    if (ec) return self->lost();
    std::string message = beast::buffers_to_string(self->buffer_.data());
    self->buffer_.consume(self->buffer_.size());
    const auto session = self->session_.lock();
    // When the window has too much unread, reading stops here, and the session calls read() again
    // once its inbox is empty.
    if (!session || !self->ws_.got_text() || session->heard(self.get(), std::move(message)))
      self->read();
  });
}

void Page::lost() {
  if (gone_) return;
  // Set before the session is told: operations that the closed socket fails come back here and
  // must not report the loss again.
  gone_ = true;
  if (const auto session = session_.lock()) session->lost(this);
  session_.reset();
}

}  // namespace many::serving
