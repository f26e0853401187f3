// consulta-web-many against clients that do not play by the rules: half
// requests, huge frames, a page that never reads. Each holds at most a slot
// and for a bounded time, and none makes the server grow.
#include "many_front.h"

namespace {

using namespace many_test;

// A request never finished is closed within its 5 seconds, starts nothing,
// and while a hundred of them wait a real page still gets its window.
TEST(ManyLimits, HalfSentRequestsAreClosedWithinTheirTimeAndStartNothing) {
  Front front({});
  ASSERT_TRUE(front.ready());
  net::io_context io;
  std::vector<local::socket> halves;
  for (int i = 0; i < 100; ++i) {
    auto& s = halves.emplace_back(io);
    s.connect(local::endpoint(front.socket().string()));
    net::write(s, net::buffer(std::string("GET /ws HTTP/1.1\r\nHost: front.example\r\n")));
  }
  const auto started = std::chrono::steady_clock::now();
  {
    Page page(front, std::nullopt);
    EXPECT_EQ(page.session().size(), 64u);
  }
  for (auto& s : halves) {
    char c = 0;
    beast::error_code ec;
    s.read_some(net::buffer(&c, 1), ec);
    EXPECT_EQ(ec, net::error::eof);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 7s);
  EXPECT_EQ(front.traces().size(), 1u) << "the real page's window only";
}

// However many come at once, only so many connections wait to become a
// window: the rest are closed at once, not held for their 5 seconds.
TEST(ManyLimits, ConnectionsThatAreNoWindowYetAreBounded) {
  Front front({});
  ASSERT_TRUE(front.ready());
  net::io_context io;
  std::vector<local::socket> waiting;
  for (int i = 0; i < 300; ++i)
    waiting.emplace_back(io).connect(local::endpoint(front.socket().string()));
  std::this_thread::sleep_for(1s);
  int closed = 0;
  for (auto& s : waiting) {
    s.non_blocking(true);
    char c = 0;
    beast::error_code ec;
    s.read_some(net::buffer(&c, 1), ec);
    closed += ec == net::error::eof;
  }
  EXPECT_GE(closed, 100);
  EXPECT_LE(closed, 200);
}

// The header of a frame of 200 MiB, masked as a page's are.
std::string huge_frame_header() {
  std::string h = "\x81\xFF";  // a final text frame, masked, with a 64-bit length
  const std::uint64_t length = std::uint64_t{200} << 20;
  for (int shift = 56; shift >= 0; shift -= 8) h += static_cast<char>((length >> shift) & 0xFF);
  return h + "abcd";  // the mask
}

// Nothing larger than a page ever sends is taken: the frame's header is
// enough to close the connection, whether the user has a window or none.
TEST(ManyLimits, AFrameOf200MiBIsRefusedAtItsHeaderAndTheServerDoesNotGrow) {
  Front front({}, "ana 5\n");
  ASSERT_TRUE(front.ready());
  const long before = front.peak_kib();
  for (const std::optional<std::string>& user :
       {std::optional<std::string>("ana"), std::optional<std::string>("carla")}) {
    Page page(front, user);
    ASSERT_TRUE(page.open());
    auto& raw = page.raw();
    raw.expires_after(10s);
    beast::error_code ec;
    net::write(raw, net::buffer(huge_frame_header()), ec);
    const std::string mib(1 << 20, 'x');
    int sent = 0;
    for (; sent < 200 && !ec; ++sent) net::write(raw, net::buffer(mib), ec);
    EXPECT_TRUE(ec) << user.value_or("") << ": " << sent << " MiB taken";
    EXPECT_LT(sent, 20) << user.value_or("");
  }
  EXPECT_LT(front.peak_kib() - before, 32 * 1024) << "KiB grown";
  EXPECT_TRUE(within(5s, [&] { return front.traces().size() == 1; })) << "ana's window only";
}

// A page that sends keys and never reads what it is sent: past 1 MiB unsent
// its connection is closed, its window ends after the grace time with the
// whole shutdown, and the slot it held is free for the next user.
TEST(ManyLimits, APageThatNeverReadsIsCutAndItsWindowEndsWithItsShutdown) {
  Front front({"--max-sessions", "1", "--grace", "1"});
  ASSERT_TRUE(front.ready());
  const long before = front.peak_kib();
  Page hostile(front, std::nullopt);
  ASSERT_TRUE(hostile.open());
  int sent = 0;
  while (sent < 50000 && hostile.say("type " + std::to_string(sent % 1000))) ++sent;
  EXPECT_LT(sent, 50000) << "the connection is closed";
  ASSERT_TRUE(within(20s, [&] {
    const auto t = front.traces();
    return t.size() == 1 && shut_down(t[0]);
  }));
  EXPECT_TRUE(within(5s, [&] {
    Page next(front, std::nullopt);
    return next.session().size() == 64;
  })) << "the slot is free again";
  if (!sanitized) {
    EXPECT_LT(front.peak_kib() - before, 32 * 1024) << "KiB grown";
  }
}

// With its descriptors used up, the server waits for connections to end
// instead of retrying at once, says so once, and takes pages again after.
// They run out under a limit lowered after the server has taken the one it
// keeps descriptors within.
TEST(ManyLimits, OutOfDescriptorsItWaitsInsteadOfSpinningAndSaysSoOnce) {
  Front front({});
  ASSERT_TRUE(front.ready());
  const rlimit lowered{32, 32};
  ASSERT_EQ(prlimit(front.pid(), RLIMIT_NOFILE, &lowered, nullptr), 0);
  net::io_context io;
  std::vector<local::socket> idle;
  for (int i = 0; i < 60; ++i)
    idle.emplace_back(io).connect(local::endpoint(front.socket().string()));
  std::this_thread::sleep_for(300ms);
  const long before = front.cpu_ticks();
  std::this_thread::sleep_for(2s);
  EXPECT_LT(front.cpu_ticks() - before, 2 * sysconf(_SC_CLK_TCK) / 10) << "ticks in 2 s";
  idle.clear();
  EXPECT_TRUE(within(10s, [&] {
    Page page(front, std::nullopt);
    return page.session().size() == 64;
  }));
  const std::string log = front.log();
  std::size_t said = 0;
  for (auto at = log.find("cannot take connections"); at != std::string::npos;
       at = log.find("cannot take connections", at + 1))
    ++said;
  EXPECT_EQ(said, 1u) << log;
}

// Windows up to what the descriptors allow: a page past them is closed at
// once, never left waiting on a server out of descriptors, and once a
// window ends there is room for the next.
TEST(ManyLimits, WindowsTakeNoMoreDescriptorsThanTheServerKeepsFreeOf) {
  Front front({"--max-sessions", "1000"}, "", 96);
  ASSERT_TRUE(front.ready());
  std::vector<std::unique_ptr<Page>> pages;
  for (int i = 0; i < 40; ++i) {
    auto page = std::make_unique<Page>(front, std::nullopt);
    const auto started = std::chrono::steady_clock::now();
    const std::string id = page->session();
    if (id.starts_with("bad: ")) {
      EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << "closed at once";
      break;
    }
    ASSERT_NE(page->until(R"({"t":"form")"), "");
    pages.push_back(std::move(page));
  }
  EXPECT_GE(pages.size(), 10u);
  EXPECT_LT(pages.size(), 40u) << "the descriptors bound the windows";
  pages.front()->say("key f10");
  pages.front()->until(R"({"t":"end"})");
  EXPECT_TRUE(within(10s, [&] {
    Page next(front, std::nullopt);
    return next.session().size() == 64;
  })) << front.log();
  pages.back()->say("type KS23");
  EXPECT_NE(pages.back()->until(R"("value":"KS23")"), "") << "the windows go on";
  const std::string log = front.log();
  EXPECT_EQ(log.find("cannot"), std::string::npos) << log;
}

// A page that is there but takes nothing: a dead connection, which answers
// no ping, or one that keeps sending keys and never reads a screen. Past
// the page timeout it counts as lost, and its window ends after the grace.
TEST(ManyLimits, APageThatTakesNothingForThePageTimeoutIsLostAndItsWindowEnds) {
  for (const bool sends_keys : {false, true}) {
    Front front({"--page-timeout", "2", "--grace", "1"});
    ASSERT_TRUE(front.ready());
    Page page(front, std::nullopt);
    ASSERT_TRUE(page.open());
    const auto ended = [&] {
      const auto t = front.traces();
      return t.size() == 1 && shut_down(t[0]);
    };
    const auto until = std::chrono::steady_clock::now() + 20s;
    for (int i = 0; !ended() && std::chrono::steady_clock::now() < until; ++i) {
      if (sends_keys) page.say(i % 2 ? "key down" : "key up");
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(ended()) << (sends_keys ? "sending keys" : "silent");
    const std::string why = sends_keys ? "took nothing for 2 s" : "answered nothing for 2 s";
    EXPECT_NE(front.log().find("closed a page that " + why), std::string::npos) << front.log();
  }
}

// A template that no longer answers holds no page for ever, nor the other
// windows meanwhile: after its time it is ended, the page that waited is
// told there is no window for it, and the next page has one of a new
// template.
TEST(ManyLimits, ATemplateThatStopsAnsweringIsEndedAndANewOneServesTheNextPage) {
  Front front({});
  ASSERT_TRUE(front.ready());
  Page open(front, std::nullopt);
  ASSERT_NE(open.until(R"({"t":"form")"), "");
  const pid_t silent = template_of(front.pid());
  ASSERT_NE(silent, 0);
  kill(silent, SIGSTOP);

  Page waiting(front, std::nullopt);
  open.say("type KS23A00012345");
  open.say("key tab");
  EXPECT_NE(open.until("RF410FFX-220"), "") << "the open window goes on";
  EXPECT_EQ(waiting.next(), R"({"t":"full"})");
  EXPECT_NE(front.log().find("did not answer"), std::string::npos) << front.log();
  Page next(front, std::nullopt);
  EXPECT_NE(next.until(R"({"t":"form")"), "") << front.log();
  EXPECT_NE(template_of(front.pid()), silent);
}

}  // namespace
