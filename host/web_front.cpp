// The many-user server, on one thread: HTTP and WebSocket by Boost.Beast
// (platform/screen/web_transport.h) on a Unix socket, and for every window a
// consulta, forked from one that has started (host/window_template.h), whose
// standard input and output carry its page's messages (APP_SCREEN_WEB=stdio).
// The server keeps each window's last screen, so that a page that comes back
// within the grace time takes the same window up where it was.
//
// What a page is told besides the window's own messages, each a JSON
// object of one member "t":
//
//   {"t":"session","id":ID}  before the first screen: the window's id, 256
//                            random bits in hex; the page opens its
//                            WebSocket with ?session=ID to take it up again
//   {"t":"new"}              the id it came back with is of no window of
//                            this user's that still waits; a new one follows
//   {"t":"taken"}            another page has taken the window up
//   {"t":"refused"}          no window for this user; the WebSocket closes
//   {"t":"full"}             no room for another window; the WebSocket closes
#include "host/web_front.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/screen/web_transport.h"

#include <algorithm>
#include <array>
#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>

#include "host/levels.h"
#include "host/window_template.h"
#include "platform/screen/web.h"
#include "platform/screen/web_page.h"
#include "platform/screen/web_security.h"

namespace many {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace window_template = host::window_template;
namespace net = boost::asio;
using local = net::local::stream_protocol;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using appscreen::web::security_headers;

// A request is whole within this time, or its connection is closed.
constexpr auto request_time = 5s;
// Past this much unsent to a page, its connection is closed as a lost one.
constexpr std::size_t unsent_limit = std::size_t{1} << 20;
// Past this much of its page's messages not yet read by a window, the page
// is not read until the window catches up.
constexpr std::size_t unread_limit = std::size_t{64} << 10;
// Connections that are not a window's yet: the next ones are closed at once.
constexpr std::size_t waiting_limit = 128;
// Descriptors never given to connections: the server's own, and what
// starting a window takes (its pipes, the levels file). A connection that
// would leave fewer is closed at once, so that the server never runs out.
constexpr std::size_t descriptors_kept = 32;
// A window past its grace is given this long to end by itself, then its
// input is closed, and as long again before it is sent SIGTERM.
constexpr auto ending_time = 10s;
// A template that has not answered in this time is taken for gone.
constexpr auto template_time = 10s;

// The user header, as the proxy spells it: the only header a user is taken from.
constexpr std::string_view user_header = "X-Forwarded-User";

constexpr std::string_view said_taken = R"({"t":"taken"})";
constexpr std::string_view said_new = R"({"t":"new"})";
constexpr std::string_view said_refused = R"({"t":"refused"})";
constexpr std::string_view said_full = R"({"t":"full"})";
// What a window is told of its page (platform/screen/web_stdio.cpp).
constexpr std::string_view said_lost = "\xFFlost\n";
constexpr std::string_view said_connected =
    "\xFF"
    "connected\n";

void log(const std::string& text) { std::fprintf(stderr, "consulta-web-many: %s\n", text.c_str()); }

// How a child ended, as the log says it.
std::string ended_how(int status) {
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "ended, status " + std::to_string(WEXITSTATUS(status));
}

// A trouble that may come back many times a second, said once a minute at
// most.
class Trouble {
 public:
  void say(const std::string& text) {
    if (said_ && Clock::now() - *said_ < 1min) return;
    log(text);
    said_ = Clock::now();
  }

 private:
  std::optional<Clock::time_point> said_;
};

// A name from a request as the log shows it: its control bytes as '?', so
// that no one writes lines of their own into the log.
std::string as_logged(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  return out + "\"";
}

// The user a request names, and whether it names one plainly: the proxy's
// header once and nothing that a server could take for it (another case,
// '_' for '-'), which a proxy that drops only its own spelling would pass.
struct Named {
  bool plain = true;
  std::optional<std::string> user;
};

bool reads_as_user_header(std::string_view name) {
  if (name.size() != user_header.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i] == '_' ? '-' : name[i];
    if (std::tolower(static_cast<unsigned char>(c)) !=
        std::tolower(static_cast<unsigned char>(user_header[i])))
      return false;
  }
  return true;
}

Named user_named(const http::fields& fields) {
  Named named;
  for (const auto& field : fields) {
    const auto name = field.name_string();
    if (!reads_as_user_header(name)) continue;
    if (named.user || name.find('_') != std::string_view::npos) return {false, std::nullopt};
    named.user = std::string(field.value());
  }
  return named;
}

// The value of `key` in a target's query, "" when it has none.
std::string_view query_value(std::string_view target, std::string_view key) {
  const auto question = target.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    if (pair.size() > key.size() && pair.starts_with(key) && pair[key.size()] == '=')
      return pair.substr(key.size() + 1);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

// The "t" of a window's message: `{"t":"form",...}` is "form".
std::string_view kind_of(std::string_view message) {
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

// This process's environment for a window: the screen service asked for
// over standard input and output and the grace time, nothing of a screen or
// trace set for this process itself.
std::vector<std::string> window_environment(std::chrono::seconds grace) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    if (entry.starts_with("APP_SCREEN_") || entry.starts_with("APP_MODULE_TRACE=")) continue;
    out.emplace_back(entry);
  }
  out.emplace_back("APP_SCREEN_WEB=stdio");
  out.push_back("APP_SCREEN_WEB_GRACE=" + std::to_string(grace.count()));
  return out;
}

// The descriptors this process may open, as its limit stands at the start.
std::size_t descriptor_limit() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY)
    return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(files.rlim_cur);
}

class Session;

// One page's WebSocket: what it is sent waits in its outbox, within bounds
// of size and time; what it says goes to its window, if it has one.
class Page : public std::enable_shared_from_this<Page> {
 public:
  // `patience`: how long it may take a message, or answer nothing, pings
  // included, before its connection is closed as a lost one.
  Page(web_transport::Socket socket, Ticket ticket, Ticket connection,
       std::chrono::seconds patience)
      : ws_(std::move(socket), {.message_limit = appscreen::web::message_limit,
                                .handshake_time = request_time,
                                .idle_time = patience}),
        timer_(ws_.get_executor()),
        ticket_(std::move(ticket)),
        connection_(std::move(connection)),
        patience_(patience) {}

  // The handshake, then `then` with the page open.
  template <class Then>
  void open(const web_transport::Request& request, Then then) {
    ws_.async_accept(request, [self = shared_from_this(), then](beast::error_code ec) {
      if (ec) return;
      self->read();
      then(self);
    });
  }

  // The page is the window's now: it no longer waits for one.
  void belong(const std::shared_ptr<Session>& session) {
    session_ = session;
    ticket_.reset();
  }
  // Not the window's any more: what it says goes nowhere.
  void leave() { session_.reset(); }

  void send(std::string_view message) {
    if (gone_ || closing_) return;
    if (unsent_ + message.size() > unsent_limit) {
      log("closed a page that left 1 MiB unsent");
      return cut();
    }
    unsent_ += message.size();
    outbox_.emplace_back(message);
    if (!writing_) write();
  }

  // `last`, then the WebSocket's close.
  void finish(std::string_view last = {}) {
    if (!last.empty()) send(last);
    closing_ = true;
    if (!writing_) write();
  }

  // Reads the page's next message, unless it is being read already.
  void read();

 private:
  void write() {
    if (gone_) return;
    if (outbox_.empty()) {
      writing_ = closing_;
      if (closing_) close();
      return;
    }
    writing_ = true;
    start_timer();
    ws_.async_write_text(outbox_.front(),
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                           self->stop_timer();
                           if (ec) return self->lost();
                           self->unsent_ -= self->outbox_.front().size();
                           self->outbox_.pop_front();
                           self->write();
                         });
  }
  void close() {
    start_timer();
    ws_.async_close([self = shared_from_this()](beast::error_code) { self->cut(); });
  }
  // A page that takes nothing for its patience is as good as gone.
  void start_timer() {
    timer_.expires_after(patience_);
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      // One that ran out as it was set again is of the message before.
      if (ec || self->timer_.expiry() > net::steady_timer::clock_type::now()) return;
      log("closed a page that took nothing for " + std::to_string(self->patience_.count()) + " s");
      self->cut();
    });
  }
  // Cancelled, and set so that a wait already run out finds it unexpired.
  void stop_timer() { timer_.expires_at(net::steady_timer::time_point::max()); }
  // Closed at once, as a lost connection.
  void cut() {
    stop_timer();
    ws_.cut();
    lost();
  }
  void lost();

  web_transport::WebSocket ws_;
  net::steady_timer timer_;
  std::optional<Ticket> ticket_;
  Ticket connection_;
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
          const window_template::Window& child, std::chrono::seconds grace)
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

  void start() {
    output_.non_blocking(true);
    read_output();
  }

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

  // Read when there is something to read, into the server's one buffer for
  // every window's output: a window costs the server no buffer of its own.
  void read_output();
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
  std::string pending_;  // the window's output after its last whole line
  bool skipping_ = false;
  std::string screen_;
  std::string overlay_;
};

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
    if (!session || !self->ws_.got_text() || session->heard(self.get(), std::move(message)))
      self->read();
  });
}

void Page::lost() {
  if (gone_) return;
  gone_ = true;
  if (const auto session = session_.lock()) session->lost(this);
  session_.reset();
}

// What a page asks for on its WebSocket.
struct Visit {
  std::optional<std::string> user;
  std::string session;  // the id it comes back with; "" for none
};

class Front {
 public:
  explicit Front(const Settings& settings)
      : settings_(settings),
        template_(settings.consulta, window_environment(settings.grace)),
        acceptor_(io_),
        backoff_(io_),
        stopping_timer_(io_),
        stops_(io_, SIGINT, SIGTERM, SIGHUP),
        children_(io_, SIGCHLD) {}

  app::Result<> listen();
  int run();

  // ---- for the requests, pages and windows ----
  std::size_t& waiting() { return waiting_; }
  std::size_t& connections() { return connections_; }
  [[nodiscard]] const Settings& settings() const { return settings_; }
  [[nodiscard]] bool origin_allowed(std::string_view origin, std::string_view host) const;
  void admit(const std::shared_ptr<Page>& page, const Visit& visit);
  void forget(const Session* session);
  std::array<char, 16384>& output_chunk() { return output_chunk_; }

 private:
  void accept();
  void take(local::socket socket);
  void wait_for_children();
  void wait_for_stop();
  void stop(int signal_number);
  std::optional<std::string> level_of(const std::optional<std::string>& user) const;
  void start_window(const std::shared_ptr<Page>& page, const std::string& user,
                    const std::string& level, bool came_back);
  void wait_for_template();
  void take_answers();

  // Declared first, so that what the io_context's handlers hold goes first.
  std::size_t waiting_ = 0;
  std::size_t connections_ = 0;  // open, a window's page or not
  std::size_t descriptor_limit_ = descriptor_limit();
  Settings settings_;
  window_template::Template template_;
  net::io_context io_;
  // A window asked of the template, with the page it is for.
  struct Starting {
    std::shared_ptr<Page> page;
    std::string id;
    std::string user;
    std::string level;
    unsigned number;
    bool came_back;  // the page asked for a window that had gone
  };
  std::deque<Starting> starting_;
  net::posix::stream_descriptor control_{io_};
  net::steady_timer template_timer_{io_};
  // Windows that ended before the template's answer named them.
  std::map<pid_t, int> exited_early_;
  local::acceptor acceptor_;
  net::steady_timer backoff_;
  net::steady_timer stopping_timer_;
  net::signal_set stops_;
  net::signal_set children_;
  std::vector<std::shared_ptr<Session>> sessions_;
  unsigned started_ = 0;
  int stopped_by_ = 0;
  std::array<char, 16384> output_chunk_{};
  Trouble accept_failing_;
  Trouble crowded_;
  Trouble short_of_descriptors_;
};

// One HTTP request a connection: the page, or the WebSocket.
class Request : public std::enable_shared_from_this<Request> {
 public:
  Request(local::socket socket, Front& front)
      : stream_(web_transport::Socket(std::move(socket))),
        front_(front),
        ticket_(front.waiting()),
        connection_(front.connections()) {}

  void start() {
    parser_.header_limit(appscreen::web::header_limit);
    stream_.expires_after(request_time);
    web_transport::async_read(
        stream_, buffer_, parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
  }

 private:
  void on_read(beast::error_code ec) {
    if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
      return answer(http::status::request_header_fields_too_large);
    if (ec == http::error::end_of_stream) return;
    if (ec && ec.category() == http::make_error_code(http::error::end_of_stream).category())
      return answer(http::status::bad_request);
    if (ec) return;
    const auto& request = parser_.get();
    const Named named = user_named(request);
    if (!named.plain) {
      log("refused a request that names its user other than in one " + std::string(user_header));
      return answer(http::status::bad_request);
    }
    if (request.method() != http::verb::get && request.method() != http::verb::head)
      return answer(http::status::method_not_allowed);
    const auto origin = request.find(http::field::origin);
    if (origin != request.end() &&
        !front_.origin_allowed(origin->value(), request[http::field::host]))
      return answer(http::status::forbidden);
    const std::string_view target = request.target();
    const std::string_view path = target.substr(0, target.find('?'));
    if (path == "/ws") {
      if (!websocket::is_upgrade(request)) return answer(http::status::upgrade_required);
      if (origin == request.end()) return answer(http::status::forbidden);
      return upgrade(Visit{named.user, std::string(query_value(target, "session"))});
    }
    const auto* asset =
        path.starts_with('/') ? appscreen::web::page_asset(path.substr(1)) : nullptr;
    if (asset == nullptr) return answer(http::status::not_found);
    answer(http::status::ok, asset);
  }

  void upgrade(const Visit& visit) {
    stream_.expires_never();
    auto page = std::make_shared<Page>(stream_.release_socket(), std::move(*ticket_),
                                       std::move(*connection_), front_.settings().page_timeout);
    ticket_.reset();
    connection_.reset();
    Front& front = front_;
    // (the request's header alone, which is all a handshake reads)
    page->open(web_transport::Request(parser_.get().base()),
               [&front, visit](const std::shared_ptr<Page>& open) { front.admit(open, visit); });
  }

  void answer(http::status status, const appscreen::web::Asset* asset = nullptr) {
    auto response = std::make_shared<web_transport::Response>(status, 11);
    const bool head = parser_.is_header_done() && parser_.get().method() == http::verb::head;
    if (asset) {
      response->set(http::field::content_type, asset->type);
      response->body() = std::string(asset->content);
    } else {
      response->set(http::field::content_type, "text/plain; charset=utf-8");
      response->body() =
          std::to_string(response->result_int()) + " " + std::string(response->reason()) + "\n";
    }
    if (status == http::status::method_not_allowed) response->set(http::field::allow, "GET, HEAD");
    for (const auto& [name, value] : security_headers) response->set(name, value);
    response->keep_alive(false);
    response->prepare_payload();
    if (head) response->body().clear();
    stream_.expires_after(request_time);
    web_transport::async_write(
        stream_, *response, [self = shared_from_this(), response](beast::error_code, std::size_t) {
          beast::error_code ignored;
          self->stream_.socket().shutdown(net::socket_base::shutdown_both, ignored);
        });
  }

  web_transport::HttpStream stream_;
  Front& front_;
  std::optional<Ticket> ticket_;
  std::optional<Ticket> connection_;
  beast::flat_buffer buffer_{appscreen::web::header_limit + 1024};
  http::request_parser<http::empty_body> parser_;
};

void Session::exited(int status) {
  exited_ = true;
  timer_.cancel();
  log("window " + std::to_string(number_) + " " + ended_how(status));
  if (output_closed_) front_.forget(this);
}

void Session::read_output() {
  output_.async_wait(net::posix::stream_descriptor::wait_read,
                     [self = shared_from_this()](beast::error_code ec) {
                       auto& chunk = self->front_.output_chunk();
                       std::size_t n = 0;
                       if (!ec) n = self->output_.read_some(net::buffer(chunk), ec);
                       if (ec == net::error::would_block) return self->read_output();
                       if (ec) return self->output_ended();
                       self->pending_.append(chunk.data(), n);
                       self->take_lines();
                       self->read_output();
                     });
}

void Session::output_ended() {
  output_closed_ = true;
  ended_ = true;
  let_page_go();
  close_input();
  beast::error_code ignored;
  output_.close(ignored);
  if (exited_) front_.forget(this);
}

app::Result<> Front::listen() {
  const std::string& path = settings_.socket;
  try {
    const local::endpoint endpoint(path);
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
      if (!S_ISSOCK(st.st_mode)) return app::Failure{path + " is there and is no socket"};
      // One left by a server that has gone is made afresh; one that answers
      // is another server's.
      local::socket probe(io_);
      beast::error_code ec;
      probe.connect(endpoint, ec);
      if (!ec) return app::Failure{"another server listens on " + path};
      ::unlink(path.c_str());
    }
    acceptor_.open();
    const mode_t before = ::umask(0117);
    beast::error_code ec;
    acceptor_.bind(endpoint, ec);
    ::umask(before);
    if (ec) return app::Failure{"cannot listen on " + path + ": " + ec.message()};
    if (::chmod(path.c_str(), 0660) != 0)
      return app::Failure{"cannot set the mode of " + path + ": " + std::strerror(errno)};
    acceptor_.listen(net::socket_base::max_listen_connections);
  } catch (const boost::system::system_error& e) {
    return app::Failure{"cannot listen on " + path + ": " + e.code().message()};
  }
  return {};
}

int Front::run() {
  signal(SIGPIPE, SIG_IGN);
  accept();
  wait_for_children();
  wait_for_stop();
  log("serving on " + settings_.socket);
  io_.run();
  return 128 + stopped_by_;
}

void Front::accept() {
  acceptor_.async_accept([this](beast::error_code ec, local::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
    if (ec) {
      // Out of descriptors, most likely: waiting lets connections end.
      accept_failing_.say("cannot take connections for now: " + ec.message());
      backoff_.expires_after(100ms);
      backoff_.async_wait([this](beast::error_code ec) {
        if (!ec) accept();
      });
      return;
    }
    take(std::move(socket));
    accept();
  });
}

void Front::take(local::socket socket) {
  if (waiting_ >= waiting_limit) {
    crowded_.say(std::to_string(waiting_limit) + " connections wait: closing the next ones");
    return;  // the socket closes here
  }
  // Each window holds two pipes besides its page's connection.
  if (connections_ + 2 * (sessions_.size() + starting_.size()) + descriptors_kept >=
      descriptor_limit_) {
    short_of_descriptors_.say("too few descriptors left for more connections: closing them");
    return;
  }
  std::make_shared<Request>(std::move(socket), *this)->start();
}

// The origins given, or else a page of the address the request was sent to.
bool Front::origin_allowed(std::string_view origin, std::string_view host) const {
  if (!settings_.origins.empty())
    return std::ranges::any_of(
        settings_.origins, [&](const auto& allowed) { return beast::iequals(origin, allowed); });
  for (const std::string_view scheme : {"http://", "https://"})
    if (origin.starts_with(scheme) && !host.empty() &&
        beast::iequals(origin.substr(scheme.size()), host))
      return true;
  return false;
}

std::optional<std::string> Front::level_of(const std::optional<std::string>& user) const {
  if (settings_.levels.empty()) return settings_.level;
  if (!user || user->empty()) {
    log("no window for a request with no user");
    return std::nullopt;
  }
  const auto levels = read_levels(settings_.levels);
  if (!levels) {
    log(levels.error());
    return std::nullopt;
  }
  const auto found = levels->find(*user);
  if (found == levels->end()) {
    log("no window for " + as_logged(*user) + ": not in " + settings_.levels);
    return std::nullopt;
  }
  return found->second;
}

void Front::admit(const std::shared_ptr<Page>& page, const Visit& visit) {
  if (stopped_by_) return page->finish();
  const auto level = level_of(visit.user);
  if (!level) return page->finish(said_refused);
  const std::string user = visit.user.value_or("");
  if (!visit.session.empty()) {
    for (const auto& session : sessions_)
      if (session->taken_up_by(visit.session, user)) return session->take(page);
  }
  if (sessions_.size() + starting_.size() >= settings_.max_sessions) {
    log("no room for a window for " + as_logged(user));
    return page->finish(said_full);
  }
  start_window(page, user, *level, !visit.session.empty());
}

// Asked of the template, which answers later: the server goes on with the
// other windows meanwhile.
void Front::start_window(const std::shared_ptr<Page>& page, const std::string& user,
                         const std::string& level, bool came_back) {
  const auto id = appscreen::web::random_token();
  if (!id) {
    log("no random bytes for a window's id");
    return page->finish(said_full);
  }
  const unsigned number = ++started_;
  std::vector<std::string> argv;
  if (!level.empty()) argv.insert(argv.end(), {"--level", level});
  if (!settings_.trace_dir.empty()) {
    const auto trace = std::filesystem::path(settings_.trace_dir) /
                       ("session-" + std::to_string(number) + ".trace");
    argv.insert(argv.end(), {"--trace", trace.string()});
  }
  if (!template_.ask(argv)) {
    log("cannot start " + settings_.consulta + ": " + std::strerror(errno));
    return page->finish(said_full);
  }
  starting_.push_back({page, *id, user, level, number, came_back});
  if (starting_.size() == 1) wait_for_template();
}

void Front::wait_for_template() {
  beast::error_code ignored;
  if (control_.is_open()) control_.release();
  control_.assign(template_.control(), ignored);
  template_timer_.expires_after(template_time);
  template_timer_.async_wait([this](beast::error_code ec) {
    // One that ran out as it was set again is of the answer before.
    if (ec || starting_.empty() || template_timer_.expiry() > net::steady_timer::clock_type::now())
      return;
    log("the windows' template did not answer for " + std::to_string(template_time.count()) +
        " s: ending it");
    beast::error_code ignored;
    control_.cancel(ignored);
    control_.release();
    template_.give_up();
  });
  control_.async_wait(net::posix::stream_descriptor::wait_read, [this](beast::error_code) {
    template_timer_.cancel();
    take_answers();
    if (!starting_.empty()) wait_for_template();
  });
}

void Front::take_answers() {
  while (!starting_.empty()) {
    auto window = template_.answer();
    if (!window && errno == EAGAIN) return;
    Starting s = std::move(starting_.front());
    starting_.pop_front();
    if (!window) {
      log("cannot start " + settings_.consulta + ": " + std::strerror(errno));
      s.page->finish(said_full);
      continue;
    }
    auto session =
        std::make_shared<Session>(*this, io_, s.id, s.user, s.number, *window, settings_.grace);
    sessions_.push_back(session);
    session->start();
    log("window " + std::to_string(s.number) + " for " + as_logged(s.user) +
        (s.level.empty() ? "" : " at level " + s.level) + ", process " +
        std::to_string(window->pid));
    // It may have ended before its process was known.
    if (const auto ended = exited_early_.extract(window->pid)) session->exited(ended.mapped());
    if (stopped_by_) {
      session->stop();
      s.page->finish();
      continue;
    }
    if (s.came_back) s.page->send(said_new);
    session->take(s.page);
  }
}

void Front::forget(const Session* session) {
  // Later, so that the window is not destroyed inside its own call.
  net::post(io_, [this, session] {
    std::erase_if(sessions_, [session](const auto& s) { return s.get() == session; });
    if (stopped_by_ && sessions_.empty() && starting_.empty()) io_.stop();
  });
}

void Front::wait_for_children() {
  children_.async_wait([this](beast::error_code ec, int) {
    if (ec) return;
    int status = 0;
    for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;) {
      if (template_.was_template(pid)) {
        log("the windows' template " + ended_how(status) + "; the next window starts another");
        continue;
      }
      const auto known = std::ranges::find(sessions_, pid, &Session::pid);
      if (known != sessions_.end())
        (*known)->exited(status);
      else
        exited_early_[pid] = status;
    }
    wait_for_children();
  });
}

void Front::wait_for_stop() {
  stops_.async_wait([this](beast::error_code ec, int signal_number) {
    if (!ec) stop(signal_number);
  });
}

// No new connection; every window ends with its shutdown, given the ending
// time, then SIGTERM and as long again.
void Front::stop(int signal_number) {
  stopped_by_ = signal_number;
  log("stopping on signal " + std::to_string(signal_number));
  beast::error_code ignored;
  acceptor_.close(ignored);
  ::unlink(settings_.socket.c_str());
  backoff_.cancel();
  for (const auto& session : sessions_) session->stop();
  if (sessions_.empty() && starting_.empty()) return io_.stop();
  stopping_timer_.expires_after(ending_time);
  stopping_timer_.async_wait([this](beast::error_code ec) {
    if (ec) return;
    for (const auto& session : sessions_) kill(session->pid(), SIGTERM);
    stopping_timer_.expires_after(ending_time);
    stopping_timer_.async_wait([this](beast::error_code ec) {
      if (!ec) io_.stop();
    });
  });
}

}  // namespace

int serve(const Settings& settings) {
  Front front(settings);
  if (const auto listening = front.listen(); !listening) {
    log(listening.error());
    return 1;
  }
  return front.run();
}

}  // namespace many
