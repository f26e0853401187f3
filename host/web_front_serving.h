// The many-user server's pages and windows, shared by its two parts: a
// page's WebSocket (web_front_page.cpp), and the server that takes the
// connections, answers their requests and runs the windows (web_front.cpp),
// compiled apart as Boost.Beast's templates make each a long compile.
#pragma once

#include <signal.h>
#include <sys/types.h>

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/screen/web_security.h"

namespace many::serving {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using local = net::local::stream_protocol;
using Stream = beast::basic_stream<local>;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A request is whole within this time, or its connection is closed.
constexpr auto request_time = 5s;
// Past this much unsent to a page, its connection is closed as a lost one.
constexpr std::size_t unsent_limit = std::size_t{1} << 20;
// Past this much of its page's messages not yet read by a window, the page
// is not read until the window catches up.
constexpr std::size_t unread_limit = std::size_t{64} << 10;
// A window past its grace is given this long to end by itself, then its
// input is closed, and as long again before it is sent SIGTERM.
constexpr auto ending_time = 10s;

constexpr std::string_view said_taken = R"({"t":"taken"})";
// What a window is told of its page (platform/screen/web_stdio.cpp).
constexpr std::string_view said_lost = "\xFFlost\n";
constexpr std::string_view said_connected =
    "\xFF"
    "connected\n";

inline void log(const std::string& text) {
  std::fprintf(stderr, "consulta-web-many: %s\n", text.c_str());
}

// The "t" of a window's message: `{"t":"form",...}` is "form".
inline std::string_view kind_of(std::string_view message) {
  constexpr std::string_view opening = R"({"t":")";
  if (!message.starts_with(opening)) return {};
  message.remove_prefix(opening.size());
  return message.substr(0, message.find('"'));
}

// Counts a connection among those that are not a window's yet while it lives.
class Ticket {
 public:
  explicit Ticket(std::size_t& count) : count_(&count) { ++count; }
  Ticket(Ticket&& other) noexcept : count_(std::exchange(other.count_, nullptr)) {}
  Ticket(const Ticket&) = delete;
  Ticket& operator=(const Ticket&) = delete;
  Ticket& operator=(Ticket&&) = delete;
  ~Ticket() {
    if (count_) --*count_;
  }

 private:
  std::size_t* count_;
};

struct Child {
  pid_t pid;
  int input;   // its standard input, ours to write
  int output;  // its standard output, ours to read
};

class Session;

// One page's WebSocket: what it is sent waits in its outbox, within bounds
// of size and time; what it says goes to its window, if it has one.
class Page : public std::enable_shared_from_this<Page> {
 public:
  // `patience`: how long it may take a message, or answer nothing, pings
  // included, before its connection is closed as a lost one.
  Page(local::socket socket, Ticket ticket, std::chrono::seconds patience);
  ~Page();
  Page(const Page&) = delete;
  Page& operator=(const Page&) = delete;

  // The handshake, then `then` with the page open.
  void open(const http::request<http::empty_body>& request,
            const std::function<void(const std::shared_ptr<Page>&)>& then);

  // The page is the window's now: it no longer waits for one.
  void belong(const std::shared_ptr<Session>& session) {
    session_ = session;
    ticket_.reset();
  }
  // Not the window's any more: what it says goes nowhere.
  void leave() { session_.reset(); }

  void send(std::string_view message);

  // `last`, then the WebSocket's close.
  void finish(std::string_view last = {});

  // Reads the page's next message, unless it is being read already.
  void read();

 private:
  void write();
  void close();
  // A page that takes nothing for its patience is as good as gone.
  void start_timer();
  // Cancelled, and set so that a wait already run out finds it unexpired.
  void stop_timer();
  // Closed at once, as a lost connection.
  void cut();
  void lost();

  // On the socket itself: the WebSocket and the timer keep the times.
  websocket::stream<local::socket> ws_;
  net::steady_timer timer_;
  std::optional<Ticket> ticket_;
  std::chrono::seconds patience_;
  std::weak_ptr<Session> session_;
  beast::flat_buffer buffer_;
  std::deque<std::string> outbox_;
  std::size_t unsent_ = 0;
  bool reading_ = false;
  bool writing_ = false;
  bool closing_ = false;
  bool gone_ = false;
};

class Front;

// One window: its consulta, the page it is shown on now (if any), and what
// a page that takes it up is sent first.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Front& front, net::io_context& io, std::string id, std::string user, unsigned number,
          const Child& child, std::chrono::seconds grace)
      : front_(front),
        id_(std::move(id)),
        user_(std::move(user)),
        number_(number),
        pid_(child.pid),
        grace_(grace),
        input_(io, child.input),
        output_(io, child.output),
        timer_(io) {}

  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] unsigned number() const { return number_; }

  void start() { read_output(); }

  // Whether a page of `user` that comes back with `id` takes this window up.
  [[nodiscard]] bool taken_up_by(std::string_view id, std::string_view user) const {
    if (!appscreen::web::same(id, id_) || user != user_ || ended_) return false;
    return page_ || Clock::now() < lost_at_ + grace_;
  }

  // `page` shows the window from now on; the one before it is told.
  void take(const std::shared_ptr<Page>& page) {
    if (page_) {
      page_->leave();
      page_->finish(said_taken);
    }
    if (shown_) tell_window(std::string(said_connected));
    shown_ = true;
    timer_.cancel();
    page_ = page;
    page->belong(shared_from_this());
    page->send(R"({"t":"session","id":")" + id_ + "\"}");
    if (!screen_.empty()) page->send(screen_);
    if (!overlay_.empty()) page->send(overlay_);
  }

  // A message of `page`; whether the page may be read on now.
  bool heard(const Page* page, std::string message) {
    if (page != page_.get()) return false;
    // A line break or 0xFF could pass for the server's own lines.
    if (message.find_first_of("\n\r\xFF") != std::string::npos) return true;
    message += '\n';
    tell_window(std::move(message));
    return unread_ < unread_limit;
  }

  void lost(const Page* page) {
    if (page != page_.get()) return;
    page_.reset();
    lost_at_ = Clock::now();
    tell_window(std::string(said_lost));
    if (!ended_) wait_for_page();
  }

  void exited(int status);
  // The server is stopping: the window ends as when its page is gone for good.
  void stop() { close_input(); }

 private:
  // The window ends by itself past the grace time; if it does not, its
  // input is closed, and then it is sent SIGTERM.
  void wait_for_page() {
    timer_.expires_after(grace_ + ending_time);
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->close_input();
      self->timer_.expires_after(ending_time);
      self->timer_.async_wait([self](beast::error_code ec) {
        if (!ec && !self->exited_) kill(self->pid_, SIGTERM);
      });
    });
  }

  void tell_window(std::string line) {
    if (!input_.is_open()) return;
    unread_ += line.size();
    inbox_.push_back(std::move(line));
    if (inbox_.size() == 1) write_input();
  }
  void write_input() {
    net::async_write(input_, net::buffer(inbox_.front()),
                     [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                       if (ec) {
                         self->inbox_.clear();
                         self->unread_ = 0;
                         return;
                       }
                       self->unread_ -= n;
                       self->inbox_.pop_front();
                       if (!self->inbox_.empty()) return self->write_input();
                       if (self->page_) self->page_->read();
                     });
  }
  void close_input() {
    beast::error_code ignored;
    input_.close(ignored);
  }

  void read_output() {
    output_.async_read_some(net::buffer(chunk_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec) return self->output_ended();
                              self->pending_.append(self->chunk_.data(), n);
                              self->take_lines();
                              self->read_output();
                            });
  }
  void take_lines() {
    std::size_t start = 0;
    for (auto newline = pending_.find('\n'); newline != std::string::npos;
         start = newline + 1, newline = pending_.find('\n', start)) {
      if (!skipping_) shown(std::string_view(pending_).substr(start, newline - start));
      skipping_ = false;
    }
    pending_.erase(0, start);
    // A line no page could be sent: the rest of it goes too.
    if (pending_.size() > unsent_limit) {
      pending_.clear();
      skipping_ = true;
    }
  }
  // A message of the window: kept when it is the screen or the overlay.
  void shown(std::string_view message) {
    const auto kind = kind_of(message);
    if (kind == "form" || kind == "page" || kind == "list" || kind == "box")
      screen_ = message;
    else if (kind == "busy" || kind == "idle")
      overlay_ = message;
    else if (kind == "end")
      ended_ = true;
    if (!page_) return;
    page_->send(message);
    if (ended_) let_page_go();
  }
  void let_page_go() {
    if (!page_) return;
    page_->leave();
    page_->finish();
    page_.reset();
  }
  void output_ended();

  Front& front_;
  std::string id_;
  std::string user_;
  unsigned number_;
  pid_t pid_;
  std::chrono::seconds grace_;
  net::posix::stream_descriptor input_;
  net::posix::stream_descriptor output_;
  net::steady_timer timer_;
  std::shared_ptr<Page> page_;
  Clock::time_point lost_at_{};
  bool shown_ = false;  // a page has been given the window
  bool ended_ = false;  // the window has ended: no page takes it up
  bool exited_ = false;
  bool output_closed_ = false;
  std::deque<std::string> inbox_;  // for the window, not written yet
  std::size_t unread_ = 0;
  std::array<char, 16384> chunk_{};
  std::string pending_;  // the window's output after its last whole line
  bool skipping_ = false;
  std::string screen_;
  std::string overlay_;
};

}  // namespace many::serving
