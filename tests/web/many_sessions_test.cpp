// Many users at once through consulta-web-many: a consulta for each window,
// each with its own dialogue, module storage and shutdown; the user only
// from the proxy's header, read exactly; a window taken up again by its own
// user's page within the grace time, and only then.
#include <sys/stat.h>

#include <latch>
#include <set>
#include <sstream>

#include "many_front.h"

namespace {

using namespace many_test;

constexpr int sessions = 20;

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

bool is_hex_id(const std::string& id) {
  return id.size() == 64 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// One browser's whole visit: the number typed, its details seen, F10, once
// every visit has seen its details, so that all the windows are open at once.
std::string visit(const Front& front, const Sample& sample, std::latch& together, std::string& id) {
  struct Arrival {
    std::latch* latch;
    ~Arrival() {
      if (latch) latch->count_down();
    }
  } arrival{&together};
  Page page(front, std::nullopt);
  if (!page.open()) return sample.serial + ": no WebSocket";
  id = page.session();
  if (!is_hex_id(id)) return sample.serial + ": " + id;
  if (page.until(R"({"t":"form")").empty()) return sample.serial + ": no form after the id";
  page.say("type " + sample.serial);
  page.say("key tab");
  const std::string details = page.until("\"" + sample.product + "\"");
  if (details.find(R"("value":")" + sample.serial + "\"") == std::string::npos)
    return sample.serial + ": the details came with another number";
  arrival.latch = nullptr;
  together.arrive_and_wait();
  page.say("key f10");
  if (page.until(R"({"t":"end"})").empty()) return sample.serial + ": no end";
  return "";
}

TEST(ManySessions, TwentyBrowsersEachWithAProcessAndADialogueOfItsOwn) {
  const auto all = samples();
  ASSERT_GE(all.size(), static_cast<std::size_t>(sessions));
  Front front({"--level", "3"});
  ASSERT_TRUE(front.ready());

  std::vector<std::string> failures(sessions);
  std::vector<std::string> ids(sessions);
  std::latch together(sessions);
  std::vector<std::thread> browsers;
  for (int i = 0; i < sessions; ++i)
    browsers.emplace_back([&, i] { failures[i] = visit(front, all[i], together, ids[i]); });
  for (auto& b : browsers) b.join();
  for (const auto& f : failures) EXPECT_EQ(f, "");
  EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());

  // Every window a process of its own: one trace each, with its own number
  // only, the level from the server's side, and its shutdown.
  std::vector<std::string> traces;
  EXPECT_TRUE(within(10s, [&] {
    traces = front.traces();
    return std::ranges::count_if(traces, shut_down) == sessions;
  }));
  std::set<std::string> seen;
  for (const auto& t : traces) {
    // CA-LEVEL follows the terminal's name in the common area.
    EXPECT_NE(t.find("TERMINAL-01    3"), std::string::npos);
    std::size_t own = 0;
    for (int i = 0; i < sessions; ++i)
      if (t.find("2:15\"" + all[i].serial) != std::string::npos) {
        ++own;
        seen.insert(all[i].serial);
      }
    EXPECT_EQ(own, 1u) << "one number a window";
  }
  EXPECT_EQ(traces.size(), static_cast<std::size_t>(sessions));
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(sessions));
  EXPECT_EQ(front.stop(), 128 + SIGTERM);
}

// A plain upgrade of the page's WebSocket with `headers` besides Host.
std::string upgrade_with(const std::string& headers) {
  return "GET /ws HTTP/1.1\r\nHost: front.example\r\nOrigin: https://front.example\r\n"
         "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
         headers + "\r\n";
}

// A proxy drops or sets the header it knows by its own spelling: a request
// that names a user any other way, or twice, gets nothing, nor one from
// another site's page.
TEST(ManySessions, TakesTheUserOnlyFromOneHeaderSpeltAsTheProxySpellsIt) {
  Front front({}, "ana 5\nbob 2\n");
  ASSERT_TRUE(front.ready());
  const std::string ana = "X-Forwarded-User: ana\r\n";
  const struct {
    const char* what;
    std::string request;
    unsigned status;
  } cases[] = {
      {"the header twice", upgrade_with(ana + "X-Forwarded-User: bob\r\n"), 400},
      {"an underscore variant beside it", upgrade_with(ana + "X_Forwarded_User: bob\r\n"), 400},
      {"an underscore variant alone", upgrade_with("x_forwarded_user: bob\r\n"), 400},
      {"a mixed variant", upgrade_with("X-Forwarded_User: bob\r\n"), 400},
      {"the page, the header twice",
       "GET / HTTP/1.1\r\nHost: front.example\r\n" + ana + "X-Forwarded-User: bob\r\n\r\n", 400},
      {"another site's page",
       "GET /ws HTTP/1.1\r\nHost: front.example\r\nOrigin: https://evil.example\r\n" + ana +
           "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
       403},
      {"no page at all",
       "GET /ws HTTP/1.1\r\nHost: front.example\r\n" + ana +
           "Connection: Upgrade\r\nUpgrade: websocket\r\n"
           "Sec-WebSocket-Version: 13\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
       403},
      {"headers past 8 KiB", upgrade_with(ana + "X-Padding: " + std::string(9000, 'a') + "\r\n"),
       431},
      {"a POST", "POST / HTTP/1.1\r\nHost: front.example\r\n\r\n", 405},
      {"the header in capitals", upgrade_with("X-FORWARDED-USER: ana\r\n"), 101},
  };
  for (const auto& c : cases) EXPECT_EQ(answer_to(front, c.request), c.status) << c.what;
  // Only the last one opened a window, at ana's level.
  ASSERT_TRUE(within(5s, [&] { return front.traces().size() == 1; }));
  std::this_thread::sleep_for(300ms);
  const auto traces = front.traces();
  ASSERT_EQ(traces.size(), 1u);
  EXPECT_TRUE(
      within(5s, [&] { return front.traces()[0].find("TERMINAL-01    5") != std::string::npos; }));
}

// With --origin, pages of those origins only; without, of the Host asked.
TEST(ManySessions, TakesWebSocketsOnlyFromThePagesOfTheOriginsGiven) {
  Front front({"--origin", "https://proxy.example:8443", "--origin", "https://other.example"});
  ASSERT_TRUE(front.ready());
  EXPECT_TRUE(Page(front, std::nullopt, "/ws", "https://proxy.example:8443").open());
  EXPECT_TRUE(Page(front, std::nullopt, "/ws", "https://OTHER.example").open());
  EXPECT_FALSE(Page(front, std::nullopt, "/ws", "https://front.example").open());
  EXPECT_FALSE(Page(front, std::nullopt, "/ws", "https://proxy.example").open());
}

// The file's names, compared byte for byte: no escapes, patterns or case.
TEST(ManySessions, OpensAWindowOnlyForAUserTheLevelsFileNamesExactly) {
  Front front({}, "# who may query\nana 5\nbob 2\n");
  ASSERT_TRUE(front.ready());
  for (const std::optional<std::string>& user :
       {std::optional<std::string>(R"(bo\x62)"), std::optional<std::string>("Ana"),
        std::optional<std::string>("an*"), std::optional<std::string>("carla"),
        std::optional<std::string>(""), std::optional<std::string>()}) {
    Page page(front, user);
    ASSERT_TRUE(page.open()) << user.value_or("(none)");
    EXPECT_EQ(page.next(), R"({"t":"refused"})") << user.value_or("(none)");
    EXPECT_EQ(page.next(), "") << "then the connection closes";
  }
  Page bob(front, "bob");
  EXPECT_TRUE(is_hex_id(bob.session()));
  EXPECT_NE(bob.until(R"({"t":"form")"), "");
  ASSERT_TRUE(within(5s, [&] {
    const auto t = front.traces();
    return t.size() == 1 && t[0].find("TERMINAL-01    2") != std::string::npos;
  }));
}

// Reloads and lost connections take the window up where it was, for its
// own user only; the page before is told it is taken.
TEST(ManySessions, APageThatComesBackWithinTheGraceTakesItsWindowUpWhereItWas) {
  Front front({"--grace", "30"}, "ana 5\nbob 2\n");
  ASSERT_TRUE(front.ready());
  std::string id;
  {
    Page first(front, "ana");
    id = first.session();
    ASSERT_TRUE(is_hex_id(id));
    first.until(R"({"t":"form")");
    first.say("type 12345");
    ASSERT_NE(first.until(R"("value":"12345")"), "");
  }  // the connection drops

  Page again(front, "ana", "/ws?session=" + id);
  EXPECT_EQ(again.session(), id);
  EXPECT_NE(again.next().find(R"("value":"12345")"), std::string::npos)
      << "the screen last shown comes first";
  // The form counts this page's messages only.
  again.say("type 123456");
  EXPECT_NE(again.until(R"("value":"123456")").find(R"("heard":1,)"), std::string::npos);

  // Another user's page with the id, or an unknown id: a new window.
  Page other(front, "bob", "/ws?session=" + id);
  EXPECT_EQ(other.next(), R"({"t":"new"})");
  const std::string other_id = other.session();
  EXPECT_TRUE(is_hex_id(other_id));
  EXPECT_NE(other_id, id);
  Page unknown(front, "ana", "/ws?session=" + std::string(64, 'a'));
  EXPECT_EQ(unknown.next(), R"({"t":"new"})");
  EXPECT_TRUE(is_hex_id(unknown.session()));

  // A second page of the same window: the first is told, then closed.
  Page tab(front, "ana", "/ws?session=" + id);
  EXPECT_EQ(tab.session(), id);
  EXPECT_EQ(again.until(R"({"t":"taken"})"), R"({"t":"taken"})");
  EXPECT_EQ(again.next(), "");
  tab.say("key f10");
  EXPECT_NE(tab.until(R"({"t":"end"})"), "");
  EXPECT_TRUE(within(5s, [&] { return std::ranges::count_if(front.traces(), shut_down) == 1; }));
  EXPECT_TRUE(within(5s, [&] { return front.traces().size() == 3; }))
      << "ana's window, bob's and the unknown id's";
}

// Past the grace time the window ends as on F10, and a page that comes
// back then is told it has a new one.
TEST(ManySessions, AWindowWhosePageStaysAwayEndsWithItsShutdownAndIsNotTakenUp) {
  Front front({"--grace", "1"});
  ASSERT_TRUE(front.ready());
  std::string id;
  {
    Page page(front, std::nullopt);
    id = page.session();
    page.until(R"({"t":"form")");
    page.say("type 12345");
    ASSERT_NE(page.until(R"("value":"12345")"), "");
  }
  ASSERT_TRUE(within(10s, [&] {
    const auto t = front.traces();
    return t.size() == 1 && shut_down(t[0]);
  }));
  Page back(front, std::nullopt, "/ws?session=" + id);
  EXPECT_EQ(back.next(), R"({"t":"new"})");
  const std::string fresh = back.session();
  EXPECT_TRUE(is_hex_id(fresh));
  EXPECT_NE(fresh, id);
  EXPECT_EQ(back.next().find(R"("value":"12345")"), std::string::npos);
}

// A window waiting for its page to come back ends on a stop signal at
// once, through its shutdown, not when its grace is over.
TEST(ManySessions, AStopSignalEndsAWindowThatWaitsForItsPage) {
  Front front({"--grace", "120"});
  ASSERT_TRUE(front.ready());
  {
    Page page(front, std::nullopt);
    ASSERT_NE(page.until(R"({"t":"form")"), "");
  }
  const std::string log = front.log();
  const auto at = log.find(", process ");
  ASSERT_NE(at, std::string::npos) << log;
  const pid_t window = std::stoi(log.substr(at + 10));
  std::this_thread::sleep_for(300ms);  // the window hears that its page is gone
  kill(window, SIGTERM);
  EXPECT_TRUE(within(8s, [&] {
    const auto t = front.traces();
    return t.size() == 1 && shut_down(t[0]);
  })) << front.log();
  EXPECT_TRUE(within(5s, [&] {
    return front.log().find("window 1 ended, status 143") != std::string::npos;
  })) << front.log();
}

// The processes the log names for windows, in their order.
std::vector<pid_t> window_processes(const std::string& log) {
  std::vector<pid_t> out;
  for (auto at = log.find(", process "); at != std::string::npos;
       at = log.find(", process ", at + 1))
    out.push_back(std::stoi(log.substr(at + 10)));
  return out;
}

// Every window is forked from one template and holds nothing of it: not
// the socket the template is asked for windows on (of any level), and it
// is the server's child, not the template's. A window that dies ends
// alone; a template that dies is started again for the next window.
TEST(ManySessions, WindowsForkedFromOneTemplateStandApartFromItAndFromEachOther) {
  Front front({});
  ASSERT_TRUE(front.ready());
  Page first(front, std::nullopt);
  ASSERT_NE(first.until(R"({"t":"form")"), "");
  Page second(front, std::nullopt);
  ASSERT_NE(second.until(R"({"t":"form")"), "");
  const auto windows = window_processes(front.log());
  ASSERT_EQ(windows.size(), 2u) << front.log();
  const pid_t forked_from = template_of(front.pid());
  ASSERT_NE(forked_from, 0);
  const std::string asked_on = process(forked_from).descriptors[0];
  ASSERT_TRUE(asked_on.starts_with("socket:")) << asked_on;
  for (const pid_t window : windows) {
    const Process p = process(window);
    EXPECT_EQ(p.name, "consulta");
    EXPECT_EQ(p.parent, front.pid());
    for (const auto& [fd, on] : p.descriptors) EXPECT_NE(on, asked_on) << fd;
  }

  // Ended as abruptly as a crash can end it, with no handler of its own.
  kill(windows[0], SIGKILL);
  EXPECT_TRUE(within(5s, [&] {
    return front.log().find("window 1 ended by signal") != std::string::npos;
  })) << front.log();
  second.say("type KS23A00012345");
  second.say("key tab");
  EXPECT_NE(second.until("RF410FFX-220"), "") << "the other window goes on";

  kill(forked_from, SIGKILL);
  EXPECT_TRUE(within(5s, [&] { return process(forked_from).name.empty(); }));
  Page third(front, std::nullopt);
  EXPECT_NE(third.until(R"({"t":"form")"), "") << front.log();
  const pid_t again = template_of(front.pid());
  EXPECT_NE(again, 0);
  EXPECT_NE(again, forked_from);
}

TEST(ManySessions, AFullServerSaysSoAndTakesTheNextWindowOnceOneEnds) {
  Front front({"--max-sessions", "1"});
  ASSERT_TRUE(front.ready());
  Page first(front, std::nullopt);
  ASSERT_TRUE(is_hex_id(first.session()));
  Page second(front, std::nullopt);
  EXPECT_EQ(second.next(), R"({"t":"full"})");
  EXPECT_EQ(second.next(), "");
  first.until(R"({"t":"form")");
  first.say("key f10");
  first.until(R"({"t":"end"})");
  EXPECT_TRUE(within(5s, [&] {
    Page third(front, std::nullopt);
    return is_hex_id(third.session());
  }));
}

// A page's message is one line for its window: one that holds a line break
// would pass a line of its own (a key, or the server's word of its page).
TEST(ManySessions, APageMessageWithALineBreakIsDroppedNotSplit) {
  Front front({});
  ASSERT_TRUE(front.ready());
  Page page(front, std::nullopt);
  page.session();
  page.until(R"({"t":"form")");
  page.say("type 1\nkey f10");
  page.say("type 77");
  const std::string form = page.until(R"("value":"77")");
  EXPECT_NE(form, "") << "the window is still there";
  EXPECT_EQ(form.find(R"("t":"end")"), std::string::npos);
}

TEST(ManySessions, CommandLineAndSocket) {
  const fs::path dir =
      fs::temp_directory_path() / ("consulta-many-cli-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "bad-levels") << "ana\n";
  std::ofstream(dir / "file") << "kept";
  const auto status = [&](const std::string& options) {
    const int s = std::system((MANY_PATH " " + options + " 2>/dev/null").c_str());
    return WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  };
  const std::string socket = " --socket " + (dir / "s").string();
  EXPECT_EQ(status("--help >/dev/null"), 0);
  EXPECT_EQ(status("--version >/dev/null"), 0);
  EXPECT_EQ(status(""), 2) << "no socket";
  EXPECT_EQ(status(socket + " --port 80"), 2);
  EXPECT_EQ(status(socket + " --level 1 --levels " + (dir / "bad-levels").string()), 2);
  EXPECT_EQ(status(socket + " --levels " + (dir / "bad-levels").string()), 2);
  EXPECT_EQ(status(socket + " --origin evil.example"), 2);
  EXPECT_EQ(status(socket + " --max-sessions 0"), 2);
  EXPECT_EQ(status("--socket " + (dir / "file").string()), 1) << "not a socket";
  EXPECT_EQ(read_file(dir / "file"), "kept");
  {
    Front front({});
    ASSERT_TRUE(front.ready());
    struct stat st {};
    ASSERT_EQ(stat(front.socket().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660u);
    EXPECT_EQ(status("--socket " + front.socket().string()), 1) << "another server's";
    // Stopped, it ends its windows first, each with its shutdown.
    Page page(front, std::nullopt);
    page.until(R"({"t":"form")");
    EXPECT_EQ(front.stop(), 128 + SIGTERM);
    EXPECT_FALSE(fs::exists(front.socket()));
    EXPECT_NE(page.until(R"({"t":"end"})"), "");
    const auto traces = front.traces();
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_TRUE(shut_down(traces[0]));
  }
  fs::remove_all(dir);
}

}  // namespace
