// Many windows at once on one machine: consulta-web-many on a Unix socket of
// a folder of its own, and N pages that each make a whole query over it with
// a user's pauses between keys, all their windows open at once. It reports
// the time from each key to the screen that answers it, the failures, and
// the memory (PSS) of the server and its windows per window, taken while
// every window is open; it exits 1 when any page failed, whatever the times.
//
//   build/bench/load_bench --sessions 1000
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Boost 1.74's Asio uses std::exchange without including it.
#include <utility>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <semaphore>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/page_socket.h"

namespace {

namespace beast = boost::beast;
namespace net = boost::asio;
namespace fs = std::filesystem;
using local = net::local::stream_protocol;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

struct Settings {
  unsigned sessions = 20;
  unsigned think_ms = 1000;  // the mean pause before each key
  unsigned time_limit_s = 300;
  std::string many = MANY_PATH;
};

// The sample number every page asks about, and what its screens show.
constexpr std::string_view serial = "KS23A00012345";
constexpr std::string_view product = "RF410FFX-220";
constexpr std::string_view query_module = "KSTP2239";
// The server lets this many connections wait to become a window; the pages
// open theirs a few at a time below it.
constexpr std::ptrdiff_t opening_at_once = 32;

// ---- the server ----

class Server {
 public:
  Server(const Settings& s, const fs::path& dir) : socket_(dir / "socket"), log_(dir / "log") {
    std::vector<std::string> args = {s.many, "--socket",       socket_.string(),          "--level",
                                     "3",    "--max-sessions", std::to_string(s.sessions)};
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (!std::freopen(log_.c_str(), "w", stderr)) _exit(127);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~Server() { (void)stop(); }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  bool ready() const {
    for (auto end = Clock::now() + 10s; Clock::now() < end; std::this_thread::sleep_for(20ms)) {
      net::io_context io;
      local::socket probe(io);
      beast::error_code ec;
      probe.connect(local::endpoint(socket_.string()), ec);
      if (!ec) return true;
    }
    return false;
  }
  // SIGTERM, then whether it ended as a stopped server ends.
  bool stop() {
    if (pid_ <= 0) return true;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM;
  }
  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] const fs::path& socket() const { return socket_; }
  [[nodiscard]] std::string log() const {
    std::ifstream in(log_);
    return {std::istreambuf_iterator<char>(in), {}};
  }

 private:
  fs::path socket_;
  fs::path log_;
  pid_t pid_ = -1;
};

// ---- memory, from /proc ----

std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> out;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "children");
    for (pid_t child = 0; in >> child;) out.push_back(child);
  }
  return out;
}

// The fields of smaps_rollup (or of one mapping's lines) in kB.
std::map<std::string, long> rollup(pid_t pid) {
  std::map<std::string, long> kb;
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string name;
    long value = 0;
    if (words >> name >> value && name.ends_with(':')) kb[name.substr(0, name.size() - 1)] = value;
  }
  return kb;
}

// The mappings of `pid` with the most PSS, summed by file.
std::vector<std::pair<long, std::string>> largest_mappings(pid_t pid, std::size_t count) {
  std::map<std::string, long> by_file;
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  std::string current;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
        line.find('-') < line.find(' ')) {
      const auto path = line.find_first_of("/[", 49);
      current = path == std::string::npos ? "[anonymous]" : line.substr(path);
    } else if (line.starts_with("Pss:")) {
      by_file[current] += std::stol(line.substr(4));
    }
  }
  std::vector<std::pair<long, std::string>> out;
  for (auto& [file, kb] : by_file) out.emplace_back(kb, file);
  std::sort(out.rbegin(), out.rend());
  out.resize(std::min(out.size(), count));
  return out;
}

// The process the server forks its windows from: the server's, not a window.
bool is_template(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  return std::getline(in, name) && name == "window-template";
}

struct Memory {
  long front_pss = 0;  // the server's, with the template's
  long windows_pss = 0;
  long windows_anon = 0;
  std::size_t windows = 0;
  pid_t one_window = 0;
};

Memory memory_of(pid_t front) {
  Memory m;
  m.front_pss = rollup(front)["Pss"];
  for (pid_t child : children_of(front)) {
    auto kb = rollup(child);
    if (is_template(child)) {
      m.front_pss += kb["Pss"];
      continue;
    }
    m.windows_pss += kb["Pss"];
    m.windows_anon += kb["Pss_Anon"];
    ++m.windows;
    m.one_window = child;
  }
  return m;
}

// ---- the pages ----

// What the whole run shares: the time left, and the moment when every page
// has its window open and may go on.
struct Run {
  Clock::time_point deadline;
  std::counting_semaphore<opening_at_once> opening{opening_at_once};
  std::atomic<unsigned> parked{0};
  std::atomic<bool> go_on{false};
};

struct Outcome {
  std::vector<double> key_ms;  // each key to the screen that answers it, as in keys below
  double open_ms = 0;          // the connection to the window's first screen
  std::string failure;
};

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The number after `"name":` in a message; nothing when it has none.
std::optional<std::size_t> number_in(std::string_view message, std::string_view name) {
  const std::string key = "\"" + std::string(name) + "\":";
  const auto at = message.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t n = 0;
  const char* from = message.data() + at + key.size();
  if (std::from_chars(from, message.data() + message.size(), n).ec != std::errc{})
    return std::nullopt;
  return n;
}

bool is(std::string_view message, std::string_view kind) {
  return message.starts_with("{\"t\":\"" + std::string(kind) + "\"");
}

class Page {
 public:
  explicit Page(Run& run) : run_(run) {}

  // The window, open and showing its first screen.
  bool open(const fs::path& socket) {
    if (const auto ec = socket_.connect(socket.string(), left()))
      return fail("connect: " + ec.message());
    if (const auto ec =
            socket_.handshake("load.example", "/ws", {{"Origin", "https://load.example"}}))
      return fail("handshake: " + ec.message());
    const std::string first = next();
    if (!is(first, "session")) return fail("no session: " + first);
    return !until([](std::string_view m) { return is(m, "form"); }).empty() || fail("no form");
  }

  // Says `message` and waits for the screen that answers it.
  template <class Answers>
  std::string key(const std::string& message, Answers answers) {
    ++said_;
    if (!say(message)) return {};
    const auto start = Clock::now();
    std::string answer = until(answers);
    if (!answer.empty()) key_ms_.push_back(ms_since(start));
    return answer;
  }
  // A form that has heard every message said so far.
  [[nodiscard]] auto form_after() const {
    return [said = said_ + 1](std::string_view m) {
      return is(m, "form") && number_in(m, "heard").value_or(0) >= said;
    };
  }

  bool fail(std::string why) {
    if (failure_.empty()) failure_ = std::move(why);
    return false;
  }
  std::string failure() const { return failure_; }
  std::vector<double> take_key_ms() { return std::move(key_ms_); }

 private:
  std::chrono::milliseconds left() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(run_.deadline - Clock::now());
    return std::clamp(left, 1ms, std::chrono::milliseconds(30s));
  }
  bool say(const std::string& text) {
    const auto ec = socket_.write(text, left());
    return !ec || fail("\"" + text + "\": " + ec.message());
  }
  std::string next() {
    std::string message;
    if (const auto ec = socket_.read(message, left()))
      return fail("read: " + ec.message()), std::string();
    return message;
  }
  template <class Answers>
  std::string until(Answers answers) {
    for (std::string m; !(m = next()).empty();) {
      if (answers(m)) return m;
      if (is(m, "end") || is(m, "full") || is(m, "refused"))
        return fail("ended: " + m), std::string();
    }
    return {};
  }

  Run& run_;
  page_socket::PageSocket socket_;
  std::vector<double> key_ms_;
  std::size_t said_ = 0;
  std::string failure_;
};

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Waits for every other page to have its window open, or for the time to
// run out.
void park(Run& run) {
  ++run.parked;
  while (!run.go_on && Clock::now() < run.deadline) std::this_thread::sleep_for(10ms);
}

// One user's query: the number typed and left, option 9, F5 and the query
// module's page, back, and F10 once every window is open.
constexpr std::array<const char*, 6> keys = {"the number", "Tab", "option 9", "F5", "back", "F10"};
Outcome visit(Run& run, const Settings& s, const fs::path& socket, unsigned seed) {
  Outcome out;
  Page page(run);
  std::mt19937 random(seed);
  std::uniform_int_distribution<unsigned> pause_ms(s.think_ms / 2, s.think_ms * 3 / 2);
  const auto think = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
  };
  bool parked = false;
  const auto steps = [&] {
    think();
    run.opening.acquire();
    const auto start = Clock::now();
    const bool opened = page.open(socket);
    run.opening.release();
    if (!opened) return false;
    out.open_ms = ms_since(start);
    think();
    if (page.key("type " + std::string(serial), page.form_after()).empty()) return false;
    think();
    if (!contains(page.key("key tab", page.form_after()), product))
      return page.fail("no details after Tab");
    think();
    if (!contains(page.key("choose 9", page.form_after()), query_module))
      return page.fail("option 9 not chosen");
    think();
    const std::string shown = page.key("key f5", [](std::string_view m) { return is(m, "page"); });
    const auto screen = number_in(shown, "n");
    if (!screen || !contains(shown, serial)) return page.fail("no query page: " + shown);
    think();
    if (page.key(std::to_string(*screen) + " back", page.form_after()).empty()) return false;
    park(run);
    parked = true;
    think();
    return !page.key("key f10", [](std::string_view m) { return is(m, "end"); }).empty();
  };
  if (!steps()) out.failure = page.failure().empty() ? "failed" : page.failure();
  if (!parked) park(run);
  out.key_ms = page.take_key_ms();
  return out;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[at];
}

// Descriptors for every page's connection here and every window's there.
void raise_file_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    (void)setrlimit(RLIMIT_NOFILE, &limit);
  }
}

int run_load(const Settings& s) {
  raise_file_limit();
  const fs::path dir = fs::temp_directory_path() / ("consulta-load-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Server server(s, dir);
  if (!server.ready()) {
    std::fprintf(stderr, "load_bench: %s did not listen: %s\n", s.many.c_str(),
                 server.log().c_str());
    return 1;
  }

  Run run;
  run.deadline = Clock::now() + std::chrono::seconds(s.time_limit_s);
  std::vector<Outcome> outcomes(s.sessions);
  std::vector<std::thread> pages;
  for (unsigned i = 0; i < s.sessions; ++i)
    pages.emplace_back([&, i] { outcomes[i] = visit(run, s, server.socket(), i); });

  while (run.parked < s.sessions && Clock::now() < run.deadline) std::this_thread::sleep_for(20ms);
  const Memory memory = memory_of(server.pid());
  const auto largest = largest_mappings(memory.one_window, 8);
  run.go_on = true;
  for (auto& p : pages) p.join();
  const bool stopped = server.stop();

  std::vector<double> all_keys;
  std::array<std::vector<double>, keys.size()> by_key;
  std::vector<double> opens;
  std::map<std::string, unsigned> failures;
  unsigned failed = 0;
  for (const auto& o : outcomes) {
    all_keys.insert(all_keys.end(), o.key_ms.begin(), o.key_ms.end());
    for (std::size_t k = 0; k < o.key_ms.size() && k < keys.size(); ++k)
      by_key[k].push_back(o.key_ms[k]);
    if (o.open_ms > 0) opens.push_back(o.open_ms);
    if (!o.failure.empty()) {
      ++failed;
      ++failures[o.failure];
    }
  }
  if (!stopped) ++failures["the server did not end as a stopped server ends"], ++failed;

  const auto kib_per_window = [&](long kb) {
    return memory.windows ? static_cast<double>(kb) / static_cast<double>(memory.windows) : 0.0;
  };
  std::printf("sessions %u, failures %u\n", s.sessions, failed);
  for (const auto& [why, n] : failures) std::printf("  %u× %s\n", n, why.c_str());
  std::printf("key to screen: median %.1f ms, 99th percentile %.1f ms, %zu keys\n",
              percentile(all_keys, 0.5), percentile(all_keys, 0.99), all_keys.size());
  for (std::size_t k = 0; k < keys.size(); ++k)
    std::printf("  %-10s median %.1f ms, 99th percentile %.1f ms\n", keys[k],
                percentile(by_key[k], 0.5), percentile(by_key[k], 0.99));
  std::printf("window opened: median %.1f ms, 99th percentile %.1f ms\n", percentile(opens, 0.5),
              percentile(opens, 0.99));
  std::printf(
      "with %zu windows open: %.0f kB PSS per window with the server's share "
      "(server %ld kB; a window %.0f kB, %.0f kB of it anonymous)\n",
      memory.windows, kib_per_window(memory.windows_pss + memory.front_pss), memory.front_pss,
      kib_per_window(memory.windows_pss), kib_per_window(memory.windows_anon));
  std::printf("a window's largest mappings (kB PSS):\n");
  for (const auto& [kb, file] : largest) std::printf("  %6ld %s\n", kb, file.c_str());
  const std::string said = server.log();
  if (said.find("Sanitizer") != std::string::npos ||
      said.find("runtime error") != std::string::npos) {
    std::printf("the server or a window reported:\n%s\n", said.c_str());
    ++failed;
  }
  fs::remove_all(dir);
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Many windows at once through consulta-web-many, each a whole query", "load_bench"};
  Settings s;
  app.add_option("--sessions", s.sessions, "pages at once (20)")->check(CLI::Range(1, 5000));
  app.add_option("--think", s.think_ms, "the mean pause before each key, in ms (1000)");
  app.add_option("--time-limit", s.time_limit_s, "seconds for the whole run (300)")
      ->check(CLI::Range(1, 3600));
  app.add_option("--many", s.many, "the consulta-web-many to load")->check(CLI::ExistingFile);
  CLI11_PARSE(app, argc, argv);
  return run_load(s);
}
