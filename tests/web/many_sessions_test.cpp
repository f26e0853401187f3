// Many browsers at once through consulta-web-many: websocketd starts one
// consulta for each WebSocket, and each has its own dialogue, its own
// module storage and its own shutdown.
#define BOOST_BEAST_USE_STD_STRING_VIEW
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <gtest/gtest.h>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <latch>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int sessions = 20;

unsigned short free_port() {
  net::io_context io;
  tcp::acceptor a(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
  return a.local_endpoint().port();
}

struct Sample {
  std::string serial;
  std::string product;
};

// The sample data's numbers with their product codes.
std::vector<Sample> samples() {
  std::ifstream in(SOURCE_DIR "/platform/kst/data/numeros-serie.txt");
  std::vector<Sample> out;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream columns(line);
    for (std::string f; std::getline(columns, f, '|');)
      fields.push_back(f.substr(f.find_first_not_of(' '),
                                f.find_last_not_of(' ') + 1 - f.find_first_not_of(' ')));
    if (fields.size() > 3) out.push_back({fields[0], fields[3]});
  }
  return out;
}

// One browser's whole visit: the number typed, its details seen, F10.
// With `together`, F10 waits until every visit has seen its details, so
// that all the sessions are open at once.
std::string visit(unsigned short port, const Sample& sample, const std::string& user = "",
                  std::latch* together = nullptr, bool leave = true,
                  const std::string& origin = "") {
  // A visit that fails still arrives, so that the others go on.
  struct Arrival {
    std::latch* latch;
    ~Arrival() {
      if (latch) latch->count_down();
    }
  } arrival{together};
  try {
    net::io_context io;
    websocket::stream<beast::tcp_stream> ws(io);
    auto& tcp_layer = beast::get_lowest_layer(ws);
    for (int attempt = 0;; ++attempt) {
      beast::error_code ec;
      tcp_layer.expires_after(5s);
      tcp_layer.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port), ec);
      if (!ec) break;
      if (attempt == 50) return "no server";
      std::this_thread::sleep_for(100ms);
    }
    const std::string host = "127.0.0.1:" + std::to_string(port);
    ws.set_option(websocket::stream_base::decorator([&](websocket::request_type& r) {
      r.set(beast::http::field::origin, origin.empty() ? "http://" + host : origin);
      if (!user.empty()) r.set("X-Forwarded-User", user);
    }));
    ws.handshake(host, "/ws");
    const auto until = [&](const std::string& part) {
      for (int i = 0; i < 100; ++i) {
        tcp_layer.expires_after(20s);
        beast::flat_buffer buffer;
        ws.read(buffer);
        const std::string m = beast::buffers_to_string(buffer.data());
        if (m.find(part) != std::string::npos) return m;
      }
      throw std::runtime_error("never saw " + part);
    };
    until(R"("t":"form")");
    ws.write(net::buffer("type " + sample.serial));
    ws.write(net::buffer(std::string("key tab")));
    const std::string details = until("\"" + sample.product + "\"");
    if (details.find(R"("value":")" + sample.serial + "\"") == std::string::npos)
      throw std::runtime_error("the details came with another number");
    if (!leave) return "";  // the connection just drops
    if (together) {
      arrival.latch = nullptr;
      together->arrive_and_wait();
    }
    ws.write(net::buffer(std::string("key f10")));
    until(R"("t":"end")");
    return "";
  } catch (const std::exception& e) {
    return sample.serial + ": " + e.what();
  }
}

std::string read(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

// consulta-web-many on `port` with `options`, stopped with the object.
class Many {
 public:
  Many(unsigned short port, std::vector<std::string> options) {
    options.insert(options.begin(), {MANY_PATH, "--port", std::to_string(port)});
    pid_ = fork();
    if (pid_ == 0) {
      if (!freopen("/dev/null", "w", stdout)) _exit(127);
      std::vector<char*> argv;
      for (auto& o : options) argv.push_back(o.data());
      argv.push_back(nullptr);
      execv(MANY_PATH, argv.data());
      _exit(127);
    }
  }
  ~Many() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Many(const Many&) = delete;
  Many& operator=(const Many&) = delete;

 private:
  pid_t pid_;
};

TEST(ManySessions, TwentyBrowsersEachWithAProcessAndADialogueOfItsOwn) {
  if (std::system("command -v websocketd >/dev/null") != 0) GTEST_SKIP() << "no websocketd";
  const auto all = samples();
  ASSERT_GE(all.size(), static_cast<std::size_t>(sessions));
  const fs::path traces = fs::temp_directory_path() / ("consulta-many-" + std::to_string(getpid()));
  fs::create_directories(traces);
  const unsigned short port = free_port();

  Many server(port, {"--level", "3", "--trace-dir", traces.string()});

  std::vector<std::string> failures(sessions);
  std::latch together(sessions);
  std::vector<std::thread> browsers;
  for (int i = 0; i < sessions; ++i)
    browsers.emplace_back([&, i] { failures[i] = visit(port, all[i], "", &together); });
  for (auto& b : browsers) b.join();
  for (const auto& f : failures) EXPECT_EQ(f, "");

  // Every session a process of its own: one trace each, with its own number
  // only, the level from the server's side, and its shutdown.
  std::set<std::string> seen;
  for (int wait = 0; wait < 100; ++wait) {
    std::size_t ended = 0;
    for (const auto& file : fs::directory_iterator(traces)) {
      if (read(file.path()).find("< PGMS\\KST\\KSTP2210.DLL rc=") != std::string::npos) ++ended;
    }
    if (ended >= sessions) break;
    std::this_thread::sleep_for(100ms);
  }
  std::size_t files = 0;
  for (const auto& file : fs::directory_iterator(traces)) {
    ++files;
    const std::string t = read(file.path());
    EXPECT_NE(t.find("> PGMS\\UTTASKRG.DLL 1:1\"E\""), std::string::npos) << file.path();
    // CA-LEVEL follows the terminal's name in the common area.
    EXPECT_NE(t.find("TERMINAL-01    3"), std::string::npos) << file.path();
    std::size_t own = 0;
    for (int i = 0; i < sessions; ++i)
      if (t.find("2:15\"" + all[i].serial) != std::string::npos) {
        ++own;
        seen.insert(all[i].serial);
      }
    EXPECT_EQ(own, 1u) << file.path() << ": one number a session";
  }
  EXPECT_EQ(files, static_cast<std::size_t>(sessions));
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(sessions));

  fs::remove_all(traces);
}

// A browser that goes away ends its session as F10 does: the shutdown runs.
TEST(ManySessions, ALostBrowserEndsItsSessionWithItsShutdown) {
  if (std::system("command -v websocketd >/dev/null") != 0) GTEST_SKIP() << "no websocketd";
  const fs::path traces = fs::temp_directory_path() / ("consulta-lost-" + std::to_string(getpid()));
  fs::create_directories(traces);
  const unsigned short port = free_port();
  Many server(port, {"--trace-dir", traces.string()});
  EXPECT_EQ(visit(port, samples()[0], "", nullptr, /*leave=*/false), "");
  bool shut_down = false;
  for (int wait = 0; wait < 100 && !shut_down; ++wait) {
    std::this_thread::sleep_for(100ms);
    for (const auto& file : fs::directory_iterator(traces))
      shut_down =
          shut_down || read(file.path()).find("> PGMS\\UTTASKRG.DLL 1:1\"E\"") != std::string::npos;
  }
  EXPECT_TRUE(shut_down);
  fs::remove_all(traces);
}

// Behind a proxy that signs users in, the level is the one the server's
// file gives the user the proxy names; a session without one never starts,
// nor one opened by a page of another site.
TEST(ManySessions, TakesTheSignedInUsersLevelFromTheServersFileAndNoOtherSitesPage) {
  if (std::system("command -v websocketd >/dev/null") != 0) GTEST_SKIP() << "no websocketd";
  const fs::path dir = fs::temp_directory_path() / ("consulta-levels-" + std::to_string(getpid()));
  fs::create_directories(dir / "traces");
  std::ofstream(dir / "levels") << "ana 5\nbruno 2\n";
  const unsigned short port = free_port();
  Many server(port,
              {"--levels", (dir / "levels").string(), "--trace-dir", (dir / "traces").string()});
  const auto all = samples();
  EXPECT_EQ(visit(port, all[0], "ana"), "");
  EXPECT_NE(visit(port, all[1], "carla"), "") << "a user the file does not know";
  EXPECT_NE(visit(port, all[1]), "") << "no user signed in";
  EXPECT_NE(visit(port, all[1], "ana", nullptr, true, "http://evil.example"), "")
      << "a page of another site";
  std::size_t files = 0;
  for (const auto& file : fs::directory_iterator(dir / "traces")) {
    ++files;
    EXPECT_NE(read(file.path()).find("TERMINAL-01    5"), std::string::npos);
  }
  EXPECT_EQ(files, 1u);
  fs::remove_all(dir);
}

}  // namespace
