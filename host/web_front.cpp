// The many-user server, on one thread: HTTP and WebSocket by Boost.Beast on
// a Unix socket, and for every window a consulta whose standard input and
// output carry its page's messages (APP_SCREEN_WEB=stdio). The server keeps
// each window's last screen, so that a page that comes back within the
// grace time takes the same window up where it was.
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
#include "host/web_front_serving.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <algorithm>
#include <array>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>

#include "host/levels.h"
#include "platform/screen/web.h"
#include "platform/screen/web_page.h"
#include "platform/screen/web_security.h"

namespace many {
namespace serving {
namespace {

using appscreen::web::security_headers;

// Connections that are not a window's yet: the next ones are closed at once.
constexpr std::size_t waiting_limit = 128;
// The user header, as the proxy spells it: the only header a user is taken from.
constexpr std::string_view user_header = "X-Forwarded-User";

constexpr std::string_view said_new = R"({"t":"new"})";
constexpr std::string_view said_refused = R"({"t":"refused"})";
constexpr std::string_view said_full = R"({"t":"full"})";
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

// `argv[0]` with `argv` and `environment`, and nothing else of this process:
// none of its descriptors but the two pipes, no signal it ignores.
std::optional<Child> spawn(const std::vector<std::string>& argv,
                           const std::vector<std::string>& environment) {
  int to[2];
  int from[2];
  if (pipe2(to, O_CLOEXEC) != 0) return std::nullopt;
  if (pipe2(from, O_CLOEXEC) != 0) {
    ::close(to[0]);
    ::close(to[1]);
    return std::nullopt;
  }
  // execve's arrays, ended by a null pointer.
  const auto pointers = [](const std::vector<std::string>& texts) {
    std::vector<char*> out(texts.size() + 1, nullptr);
    std::ranges::transform(texts, out.begin(),
                           [](const auto& t) { return const_cast<char*>(t.c_str()); });
    return out;
  };
  auto args = pointers(argv);
  auto env = pointers(environment);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(to[0], STDIN_FILENO);
    dup2(from[1], STDOUT_FILENO);
    fcntl(STDIN_FILENO, F_SETFD, 0);
    fcntl(STDOUT_FILENO, F_SETFD, 0);
    close_range(STDERR_FILENO + 1, ~0U, 0);
    signal(SIGPIPE, SIG_DFL);
    execve(args[0], args.data(), env.data());
    _exit(127);
  }
  ::close(to[0]);
  ::close(from[1]);
  if (pid < 0) {
    ::close(to[1]);
    ::close(from[0]);
    return std::nullopt;
  }
  return Child{pid, to[1], from[0]};
}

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

}  // namespace

// What a page asks for on its WebSocket.
struct Visit {
  std::optional<std::string> user;
  std::string session;  // the id it comes back with; "" for none
};

class Front {
 public:
  explicit Front(const Settings& settings)
      : settings_(settings),
        environment_(window_environment(settings.grace)),
        acceptor_(io_),
        backoff_(io_),
        stopping_timer_(io_),
        stops_(io_, SIGINT, SIGTERM, SIGHUP),
        children_(io_, SIGCHLD) {}

  app::Result<> listen();
  int run();

  // ---- for the requests, pages and windows ----
  std::size_t& waiting() { return waiting_; }
  [[nodiscard]] const Settings& settings() const { return settings_; }
  [[nodiscard]] bool origin_allowed(std::string_view origin, std::string_view host) const;
  void admit(const std::shared_ptr<Page>& page, const Visit& visit);
  void forget(const Session* session);

 private:
  void accept();
  void take(local::socket socket);
  void wait_for_children();
  void wait_for_stop();
  void stop(int signal_number);
  std::optional<std::string> level_of(const std::optional<std::string>& user) const;
  std::shared_ptr<Session> start_window(const std::string& user, const std::string& level);

  // Declared first, so that what the io_context's handlers hold goes first.
  std::size_t waiting_ = 0;
  Settings settings_;
  std::vector<std::string> environment_;
  net::io_context io_;
  local::acceptor acceptor_;
  net::steady_timer backoff_;
  net::steady_timer stopping_timer_;
  net::signal_set stops_;
  net::signal_set children_;
  std::vector<std::shared_ptr<Session>> sessions_;
  unsigned started_ = 0;
  int stopped_by_ = 0;
  Trouble accept_failing_;
  Trouble crowded_;
};

// One HTTP request a connection: the page, or the WebSocket.
class Request : public std::enable_shared_from_this<Request> {
 public:
  Request(local::socket socket, Front& front)
      : stream_(std::move(socket)), front_(front), ticket_(front.waiting()) {}

  void start() {
    parser_.header_limit(appscreen::web::header_limit);
    stream_.expires_after(request_time);
    http::async_read(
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
                                       front_.settings().page_timeout);
    ticket_.reset();
    Front& front = front_;
    page->open(parser_.get(),
               [&front, visit](const std::shared_ptr<Page>& open) { front.admit(open, visit); });
  }

  void answer(http::status status, const appscreen::web::Asset* asset = nullptr) {
    auto response = std::make_shared<http::response<http::string_body>>(status, 11);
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
    http::async_write(stream_, *response,
                      [self = shared_from_this(), response](beast::error_code, std::size_t) {
                        beast::error_code ignored;
                        self->stream_.socket().shutdown(local::socket::shutdown_both, ignored);
                      });
  }

  Stream stream_;
  Front& front_;
  std::optional<Ticket> ticket_;
  beast::flat_buffer buffer_{appscreen::web::header_limit + 1024};
  http::request_parser<http::empty_body> parser_;
};

void Session::exited(int status) {
  exited_ = true;
  timer_.cancel();
  if (WIFSIGNALED(status))
    log("window " + std::to_string(number_) + " ended by signal " +
        std::to_string(WTERMSIG(status)));
  else
    log("window " + std::to_string(number_) + " ended, status " +
        std::to_string(WEXITSTATUS(status)));
  if (output_closed_) front_.forget(this);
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
  if (sessions_.size() >= settings_.max_sessions) {
    log("no room for a window for " + as_logged(user));
    return page->finish(said_full);
  }
  const auto session = start_window(user, *level);
  if (!session) return page->finish(said_full);
  if (!visit.session.empty()) page->send(said_new);
  session->take(page);
}

std::shared_ptr<Session> Front::start_window(const std::string& user, const std::string& level) {
  const auto id = appscreen::web::random_token();
  if (!id) {
    log("no random bytes for a window's id");
    return nullptr;
  }
  const unsigned number = ++started_;
  std::vector<std::string> argv{settings_.consulta};
  if (!level.empty()) argv.insert(argv.end(), {"--level", level});
  if (!settings_.trace_dir.empty()) {
    const auto trace = std::filesystem::path(settings_.trace_dir) /
                       ("session-" + std::to_string(number) + ".trace");
    argv.insert(argv.end(), {"--trace", trace.string()});
  }
  const auto child = spawn(argv, environment_);
  if (!child) {
    log("cannot start " + settings_.consulta + ": " + std::strerror(errno));
    return nullptr;
  }
  auto session = std::make_shared<Session>(*this, io_, *id, user, number, *child, settings_.grace);
  sessions_.push_back(session);
  session->start();
  log("window " + std::to_string(number) + " for " + as_logged(user) +
      (level.empty() ? "" : " at level " + level) + ", process " + std::to_string(child->pid));
  return session;
}

void Front::forget(const Session* session) {
  // Later, so that the window is not destroyed inside its own call.
  net::post(io_, [this, session] {
    std::erase_if(sessions_, [session](const auto& s) { return s.get() == session; });
    if (stopped_by_ && sessions_.empty()) io_.stop();
  });
}

void Front::wait_for_children() {
  children_.async_wait([this](beast::error_code ec, int) {
    if (ec) return;
    int status = 0;
    for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;)
      for (const auto& session : sessions_)
        if (session->pid() == pid) session->exited(status);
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
  if (sessions_.empty()) return io_.stop();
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

}  // namespace serving

int serve(const Settings& settings) {
  serving::Front front(settings);
  if (const auto listening = front.listen(); !listening) {
    serving::log(listening.error());
    return 1;
  }
  return front.run();
}

}  // namespace many
