// The web server's defences, each against a real `consulta --web 0`: the
// loopback address, the token, Host and Origin, size limits, one browser at
// a time, nothing from disk, the content security policy, and clients that
// read nothing, hold connections or use up the descriptors.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

// How a window is started.
struct Start {
  const char* grace = "60";
  bool by_environment = false;   // APP_SCREEN_WEB asks for the browser, not --web
  std::vector<std::string> env;  // more NAME=value
  rlim_t descriptors = 0;        // its RLIMIT_NOFILE, when not 0
};

// consulta --web 0, running until the test is over; its standard error kept.
class Window {
 public:
  explicit Window(const Start& start = {}) {
    char err[] = "/tmp/web-test-XXXXXX";
    const int err_fd = mkstemp(err);
    if (err_fd < 0) throw std::runtime_error("mkstemp");
    err_path_ = err;
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      dup2(err_fd, STDERR_FILENO);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, STDIN_FILENO);
      close(out[0]);
      setenv("APP_SCREEN_WEB_GRACE", start.grace, 1);
      for (const auto& e : start.env) putenv(const_cast<char*>(e.c_str()));
      if (start.descriptors != 0) {
        const rlimit limit{start.descriptors, start.descriptors};
        setrlimit(RLIMIT_NOFILE, &limit);
      }
      if (start.by_environment) {
        setenv("APP_SCREEN_WEB", "0", 1);
        execl(CONSULTA_PATH, CONSULTA_PATH, static_cast<char*>(nullptr));
      }
      execl(CONSULTA_PATH, CONSULTA_PATH, "--web", "0", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(err_fd);
    close(out[1]);
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    address_ = line;
    // http://127.0.0.1:PORT/TOKEN/
    const auto port_at = line.find(':', 7) + 1;
    const auto slash = line.find('/', port_at);
    port_ = static_cast<unsigned short>(std::stoi(line.substr(port_at, slash - port_at)));
    path_ = line.substr(slash);
  }
  ~Window() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    unlink(err_path_.c_str());
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  pid_t pid() const { return pid_; }
  const std::string& address() const { return address_; }
  unsigned short port() const { return port_; }
  const std::string& path() const { return path_; }  // "/TOKEN/"
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string origin() const { return "http://" + host(); }

  // What it has written on standard error.
  std::string err() const {
    std::ifstream in(err_path_);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // The exit status within `timeout`, or -1.
  int wait(std::chrono::milliseconds timeout) {
    for (auto end = std::chrono::steady_clock::now() + timeout;
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(20ms)) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
  std::string err_path_;
  std::string address_;
  unsigned short port_ = 0;
  std::string path_;
};

struct Reply {
  unsigned status = 0;
  http::fields headers;
  std::string body;
};

// One GET, its Host and Origin as given ("" leaves Origin out).
Reply get(const Window& w, const std::string& target, const std::string& host,
          const std::string& origin = "", bool upgrade = false) {
  net::io_context io;
  beast::tcp_stream stream(io);
  stream.expires_after(5s);
  stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), w.port()));
  http::request<http::empty_body> request(http::verb::get, target, 11);
  request.set(http::field::host, host);
  if (!origin.empty()) request.set(http::field::origin, origin);
  if (upgrade) {
    request.set(http::field::connection, "Upgrade");
    request.set(http::field::upgrade, "websocket");
    request.set(http::field::sec_websocket_version, "13");
    request.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
  }
  http::write(stream, request);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  beast::error_code ec;
  http::read(stream, buffer, response, ec);
  if (ec) return {};
  return {response.result_int(), response.base(), response.body()};
}

Reply get(const Window& w, const std::string& target) { return get(w, target, w.host()); }

// The status a WebSocket upgrade is answered with: 101 when taken.
unsigned upgrade(const Window& w, const std::string& target, const std::string& host,
                 const std::string& origin) {
  return get(w, target, host, origin, true).status;
}

// A WebSocket to the window; `refused` when the upgrade was not taken.
struct Socket {
  net::io_context io;
  websocket::stream<beast::tcp_stream> ws{io};
  bool refused = false;
  std::string error;  // why the last read ended

  Socket(const Window& w, const std::string& target, const std::string& host,
         const std::string& origin) {
    beast::get_lowest_layer(ws).expires_after(5s);
    beast::get_lowest_layer(ws).connect(
        tcp::endpoint(net::ip::make_address("127.0.0.1"), w.port()));
    ws.set_option(websocket::stream_base::decorator([&](websocket::request_type& r) {
      if (!origin.empty()) r.set(http::field::origin, origin);
    }));
    websocket::response_type response;
    beast::error_code ec;
    ws.handshake(response, host, target, ec);
    refused = !!ec;
    beast::get_lowest_layer(ws).expires_never();
  }
  explicit Socket(const Window& w) : Socket(w, w.path() + "ws", w.host(), w.origin()) {}

  // The next message, or "" when the connection ends first.
  std::string next(std::chrono::milliseconds timeout = 5s) {
    beast::get_lowest_layer(ws).expires_after(timeout);
    beast::flat_buffer buffer;
    beast::error_code ec;
    ws.read(buffer, ec);
    if (ec) {
      error = ec.message();
      return "";
    }
    return beast::buffers_to_string(buffer.data());
  }
  // Messages until one holding `part`; "" when none comes. The busy
  // indicator may come first, before the window's first form.
  std::string until(const std::string& part) {
    for (int i = 0; i < 50; ++i) {
      std::string m = next();
      if (m.empty() || m.find(part) != std::string::npos) return m;
    }
    return "";
  }
  void say(const std::string& text) { ws.write(net::buffer(text)); }
  // Whether the connection still took it.
  bool try_say(const std::string& text) {
    beast::error_code ec;
    ws.write(net::buffer(text), ec);
    return !ec;
  }
};

TEST(WebServer, ListensOnLoopbackOnlyUnlessToldAndPrintsTheTokenedAddress) {
  Window w;
  EXPECT_TRUE(w.address().starts_with("http://127.0.0.1:")) << w.address();
  EXPECT_EQ(w.path().size(), 1 + 64 + 1) << "a 256-bit token in hex";
  Window other;
  EXPECT_NE(w.path(), other.path());
  // Nothing answers on the machine's other addresses.
  net::io_context io;
  tcp::resolver resolver(io);
  beast::error_code ec;
  for (const auto& entry : resolver.resolve(net::ip::host_name(), "0", ec)) {
    const auto address = entry.endpoint().address();
    if (address.is_loopback() || address.is_unspecified()) continue;
    tcp::socket s(io);
    beast::error_code refused;
    s.connect(tcp::endpoint(address, w.port()), refused);
    EXPECT_TRUE(refused) << address.to_string() << " answered";
  }
}

TEST(WebServer, RefusesEveryRequestAndSocketWithoutTheToken) {
  Window w;
  const std::string token = w.path().substr(1, 64);
  std::string wrong = token;
  wrong[10] = wrong[10] == 'a' ? 'b' : 'a';
  for (const std::string& target : std::vector<std::string>{
           "/", "/index.html", "/app.js", "/ws", "/" + wrong + "/", "/" + token, "/x" + token + "/",
           "/" + token.substr(0, 63) + "/", "/?token=" + token, "/favicon.ico"})
    EXPECT_EQ(get(w, target).status, 403u) << target;
  EXPECT_EQ(upgrade(w, "/ws", w.host(), w.origin()), 403u);
  EXPECT_EQ(upgrade(w, "/" + wrong + "/ws", w.host(), w.origin()), 403u);
  EXPECT_EQ(upgrade(w, w.path() + "ws", w.host(), w.origin()), 101u);
  EXPECT_EQ(get(w, w.path()).status, 200u);
}

TEST(WebServer, RefusesAHostThatIsNotItsOwnAgainstDnsRebinding) {
  Window w;
  const std::string port = std::to_string(w.port());
  for (const std::string& host :
       std::vector<std::string>{"evil.example:" + port, "evil.example", "127.0.0.1", "127.0.0.1:1",
                                "localhost.evil.example:" + port, ""})
    EXPECT_EQ(get(w, w.path(), host).status, 403u) << host;
  for (const std::string& host : std::vector<std::string>{"127.0.0.1:" + port, "localhost:" + port})
    EXPECT_EQ(get(w, w.path(), host).status, 200u) << host;
  EXPECT_EQ(upgrade(w, w.path() + "ws", "evil.example:" + port, "http://evil.example:" + port),
            403u);
}

TEST(WebServer, TakesAWebSocketOnlyFromItsOwnOrigin) {
  Window w;
  for (const std::string& origin :
       std::vector<std::string>{std::string("http://evil.example"), std::string("null"),
                                "https://" + w.host(), "http://localhost:1", std::string("")})
    EXPECT_EQ(upgrade(w, w.path() + "ws", w.host(), origin), 403u) << origin;
  EXPECT_EQ(get(w, w.path(), w.host(), "http://evil.example").status, 403u);
  Socket own(w);
  EXPECT_FALSE(own.refused);
  EXPECT_NE(own.until(R"("t":"form")"), "");
}

TEST(WebServer, LimitsTheSizeOfRequestsAndMessages) {
  Window w;
  {
    net::io_context io;
    beast::tcp_stream stream(io);
    stream.expires_after(5s);
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), w.port()));
    http::request<http::empty_body> request(http::verb::get, w.path(), 11);
    request.set(http::field::host, w.host());
    request.set("X-Padding", std::string(10000, 'x'));
    http::write(stream, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(stream, buffer, response);
    EXPECT_EQ(response.result_int(), 431u);
  }
  Socket big(w);
  ASSERT_FALSE(big.refused);
  ASSERT_NE(big.next(), "");
  big.say("type " + std::string(5000, 'A'));
  EXPECT_EQ(big.until("never"), "") << "a message past the limit ends its connection";
  // The window is still there for the next connection.
  Socket next(w);
  EXPECT_NE(next.until(R"("t":"form")"), "");
}

TEST(WebServer, TakesOneBrowserAtATimeAndTellsTheFirstItIsReplaced) {
  Window w;
  Socket first(w);
  ASSERT_NE(first.next(), "");
  first.say("type KS23");
  ASSERT_NE(first.until("KS23"), "");
  Socket second(w);
  EXPECT_NE(second.next().find("KS23"), std::string::npos) << "the same dialogue";
  EXPECT_NE(first.until(R"("t":"taken")"), "");
  EXPECT_EQ(first.next(), "") << "then closed";
  second.say("type KS24");
  EXPECT_NE(second.until("KS24"), "");
}

TEST(WebServer, ServesOnlyTheBuiltPageAndNothingFromDisk) {
  Window w;
  for (const std::string& file : std::vector<std::string>{"", "index.html", "app.js", "app.css"})
    EXPECT_EQ(get(w, w.path() + file).status, 200u) << file;
  for (const std::string& file : std::vector<std::string>{
           "../../etc/passwd", "..%2f..%2fetc%2fpasswd", "%2e%2e/%2e%2e/etc/passwd",
           "CMakeLists.txt", "page/app.js", "web.cpp", "app.js/", "ws", "/etc/passwd"})
    EXPECT_EQ(get(w, w.path() + file).status, 404u) << file;
}

TEST(WebServer, SendsAPolicyThatAllowsOnlyThePagesOwnScriptAndStyle) {
  Window w;
  const Reply page = get(w, w.path());
  EXPECT_EQ(page.headers["Content-Security-Policy"],
            "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
            "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  EXPECT_EQ(page.headers["X-Content-Type-Options"], "nosniff");
  EXPECT_EQ(page.headers["Referrer-Policy"], "no-referrer");
  // No inline script or style for the policy to have to allow.
  EXPECT_EQ(page.body.find("<script>"), std::string::npos);
  EXPECT_EQ(page.body.find("style="), std::string::npos);
  EXPECT_EQ(page.body.find("<style"), std::string::npos);
  EXPECT_EQ(page.body.find("http"), std::string::npos) << "nothing from elsewhere";
}

TEST(WebServer, CarriesWindows1252AsUtf8BothWaysWithTheTerminalsRefusals) {
  Window w;
  Socket s(w);
  EXPECT_NE(s.until("Status do Número de Série"), "")
      << "the catalogue's Windows-1252 reaches the page as UTF-8";
  s.say("type ks-9");
  EXPECT_NE(s.until(R"("value":"KS-9")"), "") << "small letters go in as capitals";
  for (const auto& [typed, code] : {std::pair{"KSÑ", "U+00D1"}, std::pair{"KS日", "U+65E5"}}) {
    s.say(std::string("type ") + typed);
    const std::string refused = s.until("Caractere");
    EXPECT_NE(refused.find(std::string("Caractere não aceito no número de série (") + code + ")"),
              std::string::npos)
        << refused;
    EXPECT_NE(refused.find(R"("value":"KS")"), std::string::npos) << refused;
  }
  s.say("type 0123456789ABCDEF");
  EXPECT_NE(s.until("no máximo 15 caracteres").find(R"("value":"0123456789ABCDE")"),
            std::string::npos);
}

TEST(WebServer, AnyHostChoosesItByTheEnvironmentAndF10EndsIt) {
  Start start;
  start.by_environment = true;
  Window w(start);
  EXPECT_TRUE(w.address().starts_with("http://127.0.0.1:")) << w.address();
  Socket s(w);
  ASSERT_NE(s.until(R"("t":"form")"), "");
  s.say("key f10");
  EXPECT_NE(s.until(R"("t":"end")"), "");
  EXPECT_EQ(w.wait(10s), 0);
}

TEST(WebServer, EndsTheWindowWhenNoBrowserComesBackInTime) {
  Start start;
  start.grace = "1";
  Window w(start);
  {
    Socket s(w);
    ASSERT_NE(s.next(), "");
  }
  EXPECT_EQ(w.wait(10s), 0);
}

// ---- clients that take more than their share ----

// A field of /proc/PID/status, in kB.
long status_kb(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// The processor time the process has used, user and system, in seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  unsigned long long ticks = 0;
  // After the name: state, then fields 4 to 13, then utime and stime.
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::stoull(field);
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A bare connection to the window from `from`, an address of the loopback
// network, so that a test can be many clients.
tcp::socket connect_from(net::io_context& io, const Window& w, const std::string& from) {
  tcp::socket s(io);
  s.open(tcp::v4());
  s.bind(tcp::endpoint(net::ip::make_address(from), 0));
  s.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), w.port()));
  return s;
}

// The start of a request that never ends.
void half_request(tcp::socket& s) {
  const std::string half = "GET / HTTP/1.1\r\nHost: ";
  net::write(s, net::buffer(half));
}

// Whether the window closed `s` within `timeout`.
bool closed_within(tcp::socket& s, std::chrono::milliseconds timeout) {
  pollfd p{s.native_handle(), POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
  char c = 0;
  return recv(s.native_handle(), &c, 1, MSG_DONTWAIT) <= 0;
}

// A client that sends keys and reads nothing costs the server a screen or
// so, not one for every key; once it has taken nothing for 30 s it is cut
// off, though it still sends, and the window, with no browser back in its
// grace, ends as on F10, through the whole shutdown.
TEST(WebServer, ABrowserThatReadsNothingCostsLittleAndIsCutOff) {
  char trace[] = "/tmp/web-trace-XXXXXX";
  close(mkstemp(trace));
  Start start;
  start.grace = "1";
  // Under the address sanitizer, freed memory is held back unless told.
  const char* asan = std::getenv("ASAN_OPTIONS");
  start.env = {std::string("APP_MODULE_TRACE=") + trace, std::string("ASAN_OPTIONS=") +
                                                             (asan ? std::string(asan) + ":" : "") +
                                                             "quarantine_size_mb=0"};
  Window w(start);
  Socket s(w);
  ASSERT_NE(s.until(R"("t":"form")"), "");
  const long before = status_kb(w.pid(), "VmRSS");
  // Each key is answered with a form of a few kB that is never read.
  for (int i = 0; i < 20000; ++i) s.say(i % 2 ? "type KS1" : "type KS2");
  long most = before;
  int status = -1;
  for (int i = 0; i < 60 && status == -1; ++i) {
    most = std::max(most, status_kb(w.pid(), "VmRSS"));
    if (!s.try_say("key home")) break;
    status = w.wait(1s);
  }
  if (status == -1) status = w.wait(10s);
  EXPECT_LT(most - before, 16 * 1024) << before << " kB before, " << most << " kB at most";
  EXPECT_EQ(status, 0);
  std::ifstream in(trace);
  const std::string traced((std::istreambuf_iterator<char>(in)), {});
  unlink(trace);
  EXPECT_NE(traced.find("> PGMS\\UTTASKRG.DLL 1:1\"E\""), std::string::npos);
  EXPECT_NE(traced.find("> PGMS\\RLS\\RLSK0417.DLL 1:1\"1\""), std::string::npos);
}

// The busy indicator is put up and taken down around the list's loading
// (F7) without waiting for a browser that reads nothing.
TEST(WebServer, TheBusyIndicatorDoesNotWaitForABrowserThatReadsNothing) {
  char trace[] = "/tmp/web-trace-XXXXXX";
  close(mkstemp(trace));
  Start start;
  start.env = {std::string("APP_MODULE_TRACE=") + trace};
  Window w(start);
  Socket s(w);
  ASSERT_NE(s.until(R"("t":"form")"), "");
  const auto busy_calls = [&] {
    std::ifstream in(trace);
    const std::string traced((std::istreambuf_iterator<char>(in)), {});
    std::size_t n = 0;
    for (auto at = traced.find("> PGMS\\UTBUSY.DLL"); at != std::string::npos;
         at = traced.find("> PGMS\\UTBUSY.DLL", at + 1))
      ++n;
    return n;
  };
  // Screens that are never read, until the connection takes no more.
  for (int i = 0; i < 20000; ++i) s.say(i % 2 ? "type KS1" : "type KS2");
  const std::size_t before = busy_calls();
  for (int i = 0; i < 5; ++i) s.say("key f7");
  // From the first time the indicator is put up, once the window has come
  // through the screens before (slow under the sanitizers on a loaded
  // machine, so the wait for them is long): waiting for the browser, each of
  // the ten would take seconds.
  std::optional<std::chrono::steady_clock::time_point> first;
  std::size_t calls = before;
  const auto give_up = std::chrono::steady_clock::now() + 150s;
  while (std::chrono::steady_clock::now() < give_up && calls < before + 10) {
    std::this_thread::sleep_for(50ms);
    calls = busy_calls();
    if (!first && calls > before) first = std::chrono::steady_clock::now();
  }
  unlink(trace);
  ASSERT_TRUE(first) << "no busy indicator";
  EXPECT_EQ(calls, before + 10);
  EXPECT_LT(std::chrono::steady_clock::now() - *first, 4s) << "busy and idle five times";
}

// With every descriptor taken and more clients waiting, the server tries
// again less and less often, says so once, and takes them again once
// descriptors are free. The descriptors run out under a limit lowered
// after the server has set its bound of connections from the one it had.
TEST(WebServer, OutOfDescriptorsWaitsInsteadOfSpinning) {
  Window w;
  Socket user(w);
  ASSERT_NE(user.until(R"("t":"form")"), "") << "the window waits for its user";
  const rlimit lowered{48, 48};
  ASSERT_EQ(prlimit(w.pid(), RLIMIT_NOFILE, &lowered, nullptr), 0);
  net::io_context io;
  std::vector<tcp::socket> hostile;
  for (int address = 2; address < 8; ++address)
    for (int i = 0; i < 16; ++i) {
      hostile.push_back(connect_from(io, w, "127.0.0." + std::to_string(address)));
      half_request(hostile.back());
    }
  std::this_thread::sleep_for(300ms);
  const double before = cpu_seconds(w.pid());
  std::this_thread::sleep_for(1s);
  EXPECT_LT(cpu_seconds(w.pid()) - before, 0.2) << "no busy retrying";
  const std::string err = w.err();
  const std::string said = "cannot take a connection (Too many open files)";
  EXPECT_NE(err.find(said), std::string::npos) << err;
  EXPECT_EQ(err.find(said), err.rfind(said)) << "said once: " << err;
  hostile.clear();
  EXPECT_EQ(get(w, w.path()).status, 200u);
  user.say("type KS23");
  EXPECT_NE(user.until(R"("value":"KS23")"), "") << "the window goes on";
}

// A flood from many addresses leaves the window the descriptors it needs
// for its own work: the details of a number are found and shown.
TEST(WebServer, AFloodOfConnectionsLeavesTheWindowItsDescriptors) {
  Start start;
  start.descriptors = 100;
  Window w(start);
  Socket user(w);
  ASSERT_NE(user.until(R"("t":"form")"), "");
  net::io_context io;
  std::vector<tcp::socket> hostile;
  for (int address = 2; address < 12; ++address)
    for (int i = 0; i < 16; ++i) {
      try {
        hostile.push_back(connect_from(io, w, "127.0.2." + std::to_string(address)));
        half_request(hostile.back());
      } catch (const boost::system::system_error&) {
        // Closed by the server already.
      }
    }
  std::this_thread::sleep_for(300ms);
  user.say("type KS23A00012345");
  user.say("key tab");
  EXPECT_NE(user.until("RF410FFX-220"), "") << w.err();
  EXPECT_EQ(w.wait(0ms), -1) << "the window goes on: " << w.err();
}

// One address holds 16 connections at most: the next is closed at once,
// while other addresses are served; a request that is not whole within a
// few seconds is closed, and frees its place.
TEST(WebServer, BoundsTheConnectionsOfAnAddressAndTheTimeOfARequest) {
  Window w;
  net::io_context io;
  std::vector<tcp::socket> held;
  for (int i = 0; i < 16; ++i) {
    held.push_back(connect_from(io, w, "127.0.0.9"));
    half_request(held.back());
  }
  tcp::socket one_more = connect_from(io, w, "127.0.0.9");
  EXPECT_TRUE(closed_within(one_more, 2s)) << "past the bound";
  EXPECT_EQ(get(w, w.path()).status, 200u) << "another address";
  for (auto& h : held) EXPECT_TRUE(closed_within(h, 8s)) << "a half-sent request";
  tcp::socket again = connect_from(io, w, "127.0.0.9");
  EXPECT_FALSE(closed_within(again, 300ms)) << "the places are free again";
}

// Clients that come and go by the thousand, from one address or many,
// whole, half-sent or silent, leave the user connected with a window that
// answers every key.
TEST(WebServer, TheUsersKeysAreAnsweredWhileThousandsOfClientsComeAndGo) {
  Window w;
  Socket user(w);
  ASSERT_NE(user.until(R"("t":"form")"), "");
  std::atomic<bool> done = false;
  std::thread hostile([&] {
    net::io_context io;
    std::deque<tcp::socket> holding;
    for (int i = 0; i < 8000; ++i) {
      try {
        tcp::socket s = connect_from(io, w, "127.0.1." + std::to_string(1 + i % 200));
        if (i % 3 == 1) half_request(s);
        if (i % 3 == 2) net::write(s, net::buffer(std::string("GET / HTTP/1.1\r\n\r\n")));
        holding.push_back(std::move(s));
      } catch (const boost::system::system_error&) {
        // Closed by the server already: one more that came and went.
      }
      if (holding.size() > 500) holding.pop_front();
    }
    done = true;
  });
  int answered = 0;
  for (int i = 0; !done || answered < 20; ++i) {
    const std::string serial = "KS" + std::to_string(i);
    user.say("type " + serial);
    if (user.until(R"("value":")" + serial + "\"") == "") break;
    ++answered;
  }
  hostile.join();
  EXPECT_TRUE(done);
  EXPECT_GE(answered, 20);
  user.say("type KSLAST");
  EXPECT_NE(user.until(R"("value":"KSLAST")"), "");
  EXPECT_EQ(get(w, w.path()).status, 200u);
}

}  // namespace
