// A hundred users at once through consulta-web-many, every window reading
// the cadastro from one PostgreSQL server of the test's own: each page runs
// a whole query (the number typed, the field left, an option chosen, F5,
// the answer's page dismissed) and sees the answer, none of them that the
// data cannot be reached.
#include <latch>
#include <regex>
#include <thread>

#include "tests/data/postgres_server.h"
#include "tests/data/support.h"
#include "tests/web/many_front.h"

namespace {

constexpr int users = 100;
const std::string serial = "KS23A00012345";
// One of its service calls.
const std::string call = "CH-2024-001877";

// One page's whole query; what went wrong, or "".
std::string whole_query(const many_test::Front& front) {
  many_test::Page page(front, std::nullopt);
  if (!page.open()) return "no WebSocket";
  if (page.until(R"({"t":"form")").empty()) return "no form";
  page.say("type " + serial);
  page.say("key tab");
  page.say("choose 2");
  if (page.until("[KSTP2232]").empty()) return "no option chosen";
  page.say("key f5");
  const std::string answer = page.until(R"({"t":"page")");
  if (answer.find(call) == std::string::npos) return "no calls in the answer: " + answer;
  std::smatch screen;
  if (!std::regex_search(answer, screen, std::regex(R"re("n":([0-9]+))re")))
    return "a page without its number";
  page.say(screen[1].str() + " ok");
  if (page.until(R"({"t":"form")").empty()) return "no form after the answer";
  page.say("key f10");
  if (page.until(R"({"t":"end"})").empty()) return "no end";
  return "";
}

TEST(PostgresMany, AHundredBrowsersEachRunAWholeQueryOnOneServer) {
  // Every window holds a connection, and the server keeps a few for itself.
  data_test::Server server("-c max_connections=" + std::to_string(users + 20));
  ASSERT_TRUE(server.ok());
  std::vector<std::string> load{"--database", server.uri(), "import"};
  for (const std::string& f : data_test::sample_files()) load.push_back(f);
  ASSERT_EQ(data_test::consulta_data({"--database", server.uri(), "init"}).status, 0);
  const auto loaded = data_test::consulta_data(load);
  ASSERT_EQ(loaded.status, 0) << loaded.err;

  // The front passes its environment on to every window it starts.
  ASSERT_EQ(setenv("APP_DATABASE", server.uri().c_str(), 1), 0);
  many_test::Front front({"--max-sessions", std::to_string(users), "--level", "1"});
  unsetenv("APP_DATABASE");
  ASSERT_TRUE(front.ready()) << front.log();

  std::vector<std::string> failures(users);
  {
    std::vector<std::jthread> pages;
    for (int u = 0; u < users; ++u)
      pages.emplace_back([&, u] { failures[u] = whole_query(front); });
  }
  for (int u = 0; u < users; ++u) EXPECT_EQ(failures[u], "") << "page " << u;
  const std::string log = front.log();
  EXPECT_EQ(log.find("cannot be reached"), std::string::npos) << log;
  // Each window's launch of the query is on the server's record.
  const auto audit = data_test::consulta_data({"--database", server.uri(), "audit"});
  ASSERT_EQ(audit.status, 0) << audit.err;
  std::size_t launches = 0;
  for (auto at = audit.out.find("KSTP2232  00000"); at != std::string::npos;
       at = audit.out.find("KSTP2232  00000", at + 1))
    ++launches;
  EXPECT_EQ(launches, std::size_t{2 * users}) << audit.out;  // its "I" and its "E"
}

}  // namespace
