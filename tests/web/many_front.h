// consulta-web-many for a test, on a Unix socket in a folder of the test's
// own, and the pages and plain requests that reach it there.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <gtest/gtest.h>
#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/page_socket.h"

namespace many_test {

namespace beast = boost::beast;
namespace net = boost::asio;
namespace fs = std::filesystem;
using local = net::local::stream_protocol;
using namespace std::chrono_literals;

// Built with AddressSanitizer, whose quarantine keeps freed memory: the
// server's size says nothing then.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif
#else
inline constexpr bool sanitized = false;
#endif

// The file's bytes; "" when it cannot be read. A process's files under
// /proc cannot be once it has ended, which may come between the listing of
// the server's children and the reading of one's: the stream's own read
// would throw then.
inline std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Whether `done` comes true within `timeout`, looking every 50 ms.
inline bool within(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
  for (auto end = std::chrono::steady_clock::now() + timeout;
       std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(50ms))
    if (done()) return true;
  return done();
}

// What a window's trace shows of its whole shutdown: the registry's "E" and
// the lock's release.
inline bool shut_down(const std::string& trace) {
  return trace.find("> PGMS\\UTTASKRG.DLL 1:1\"E\"") != std::string::npos &&
         trace.find("> PGMS\\RLS\\RLSK0417.DLL") != std::string::npos;
}

// What /proc says of a process: its parent, its name, what its open
// descriptors are open on.
struct Process {
  pid_t parent = 0;
  std::string name;
  std::map<int, std::string> descriptors;
};

inline Process process(pid_t pid) {
  const fs::path dir = "/proc/" + std::to_string(pid);
  Process out;
  const std::string stat = read_file(dir / "stat");
  const auto open = stat.find('(');
  const auto close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return out;
  out.name = stat.substr(open + 1, close - open - 1);
  std::istringstream(stat.substr(close + 4)) >> out.parent;  // after ") S "
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator(dir / "fd", ec))
    out.descriptors[std::stoi(fd.path().filename().string())] = fs::read_symlink(fd.path(), ec);
  return out;
}

// The server's child that every window is forked from.
inline pid_t template_of(pid_t server) {
  std::ifstream in("/proc/" + std::to_string(server) + "/task/" + std::to_string(server) +
                   "/children");
  for (pid_t child = 0; in >> child;)
    if (process(child).name == "window-template") return child;
  return 0;
}

// The server, started with `options` besides its socket and trace folder,
// stopped with SIGTERM with the object.
class Front {
 public:
  // `files`: its limit of open descriptors, when not 0.
  explicit Front(std::vector<std::string> options, const std::string& levels = "",
                 rlim_t files = 0) {
    dir_ = fs::temp_directory_path() /
           ("consulta-many-" + std::to_string(getpid()) + "-" + std::to_string(++made()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "traces");
    socket_ = dir_ / "socket";
    if (!levels.empty()) {
      std::ofstream(dir_ / "levels", std::ios::binary) << levels;
      options.insert(options.end(), {"--levels", (dir_ / "levels").string()});
    }
    options.insert(options.begin(), {MANY_PATH, "--socket", socket_.string(), "--trace-dir",
                                     (dir_ / "traces").string()});
    pid_ = fork();
    if (pid_ == 0) {
      // A test that dies takes its server with it.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (!freopen((dir_ / "log").c_str(), "w", stderr)) _exit(127);
      const rlimit limit{files, files};
      if (files && setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(127);
      std::vector<char*> argv;
      for (auto& o : options) argv.push_back(o.data());
      argv.push_back(nullptr);
      execv(MANY_PATH, argv.data());
      _exit(127);
    }
    ready_ = within(10s, [&] {
      net::io_context io;
      local::socket probe(io);
      beast::error_code ec;
      probe.connect(local::endpoint(socket_.string()), ec);
      return !ec;
    });
  }
  // What the sanitizers found in the server or its windows fails the test.
  ~Front() {
    stop();
    const std::string said = log();
    EXPECT_EQ(said.find("Sanitizer"), std::string::npos) << said;
    EXPECT_EQ(said.find("runtime error"), std::string::npos) << said;
    fs::remove_all(dir_);
  }
  Front(const Front&) = delete;
  Front& operator=(const Front&) = delete;

  [[nodiscard]] bool ready() const { return ready_; }
  [[nodiscard]] const fs::path& socket() const { return socket_; }
  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] std::string log() const { return read_file(dir_ / "log"); }

  // The traces of the windows started so far, by their file names.
  [[nodiscard]] std::vector<std::string> traces() const {
    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& file : fs::directory_iterator(dir_ / "traces"))
      named.emplace_back(file.path().filename().string(), read_file(file.path()));
    std::sort(named.begin(), named.end());
    std::vector<std::string> out;
    for (auto& [name, text] : named) out.push_back(std::move(text));
    return out;
  }

  // SIGTERM, then its exit status.
  int stop() {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }

  // The processor time it has used, in clock ticks, from /proc.
  [[nodiscard]] long cpu_ticks() const {
    const std::string stat = read_file("/proc/" + std::to_string(pid_) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; i < 14; ++i) fields >> field;
    fields >> utime >> stime;
    return utime + stime;
  }

  // Its peak resident memory in KiB, from /proc.
  [[nodiscard]] long peak_kib() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return -1;
  }

 private:
  static int& made() {
    static int n = 0;
    return n;
  }
  fs::path dir_;
  fs::path socket_;
  pid_t pid_ = -1;
  int status_ = -1;
  bool ready_ = false;
};

// The status of the answer to `bytes`, sent as they are; 0 when the
// connection closes without one.
inline unsigned answer_to(const Front& front, const std::string& bytes) {
  return page_socket::status_of_answer(front.socket().string(), bytes, 10s);
}

// A page's WebSocket, open when its upgrade was taken.
class Page {
 public:
  static constexpr const char* host = "front.example";

  Page(const Front& front, std::optional<std::string> user, const std::string& target = "/ws",
       const std::string& origin = std::string("https://") + host) {
    if (socket_.connect(front.socket().string(), 10s)) return;
    page_socket::PageSocket::Headers headers;
    if (!origin.empty()) headers.emplace_back("Origin", origin);
    if (user) headers.emplace_back("X-Forwarded-User", *user);
    open_ = !socket_.handshake(host, target, headers);
  }

  [[nodiscard]] bool open() const { return open_; }

  // The next message, or "" once the connection has ended.
  std::string next(std::chrono::milliseconds timeout = 20s) {
    if (!open_) return "";
    std::string message;
    if (socket_.read(message, timeout)) {
      open_ = false;
      return "";
    }
    return message;
  }
  // Messages up to the first that holds `part`; "" when none does.
  std::string until(const std::string& part) {
    for (std::string m; !(m = next()).empty();)
      if (m.find(part) != std::string::npos) return m;
    return "";
  }
  // The window's id, from the message that comes before its first screen.
  std::string session() {
    const std::string m = next();
    constexpr std::string_view opening = R"({"t":"session","id":")";
    if (!m.starts_with(opening) || m.size() != opening.size() + 64 + 2) return "bad: " + m;
    return m.substr(opening.size(), 64);
  }
  // Whether `text` was sent.
  bool say(const std::string& text) { return !socket_.write(text, 10s); }
  // The connection as it is, for bytes of the test's own.
  page_socket::Stream& raw() { return socket_.raw(); }

 private:
  page_socket::PageSocket socket_;
  bool open_ = false;
};

}  // namespace many_test
