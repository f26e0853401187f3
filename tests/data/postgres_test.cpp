// The cadastro on a real PostgreSQL server, started by the test in a folder
// of its own and listening on a Unix socket only (as the postgres user when
// the test runs as root): the same sample data gives the same screens as the
// SQLite file, and a server that goes down and comes back is said so and
// then served again.
#include <gtest/gtest.h>

#include "platform/data/database.h"
#include "tests/data/postgres_server.h"
#include "tests/data/support.h"

namespace {

using data_test::Server;
using dialogue_test::Outcome;
using dialogue_test::TempFile;

Outcome play(const std::string& script, const std::vector<std::string>& env) {
  const TempFile file(script);
  return dialogue_test::run({dialogue_test::consulta(), "--script", file.path()}, env);
}

// Every query for a number with an answer in each, the detail window, and a
// customer's page.
const std::string whole_queries = [] {
  std::string script;
  for (const char* number : {"KS23A00012345", "KS23E00210044", "KS21C01100578"}) {
    script += "type " + std::string(number) + "\nleave\n";
    for (int n = 1; n <= 9; ++n) script += "choose " + std::to_string(n) + "\nquery\nok\n";
  }
  return script + "detail\nlater\nchoose 2\nselect\nquit\n";
}();

TEST(Postgres, TheSameDataGivesTheSameScreensAndADownServerIsSaidSo) {
  Server server;
  ASSERT_TRUE(server.ok());
  std::vector<std::string> init{"--database", server.uri(), "init"};
  ASSERT_EQ(data_test::consulta_data(init).status, 0);
  std::vector<std::string> import{"--database", server.uri(), "import"};
  for (const std::string& f : data_test::sample_files()) import.push_back(f);
  const auto imported = data_test::consulta_data(import);
  ASSERT_EQ(imported.status, 0) << imported.err;

  const Outcome on_sqlite = play(whole_queries, {});
  const Outcome on_postgres = play(whole_queries, {"APP_DATABASE=" + server.uri()});
  ASSERT_EQ(on_postgres.status, 0) << on_postgres.err;
  EXPECT_EQ(on_postgres.err, "");
  EXPECT_EQ(on_postgres.out, on_sqlite.out);

  // The record goes to the server; the lock release closed it.
  const auto audit = data_test::consulta_data({"--database", server.uri(), "audit"});
  ASSERT_EQ(audit.status, 0) << audit.err;
  EXPECT_NE(audit.out.find("KSTP2239"), std::string::npos) << audit.out;
  EXPECT_NE(audit.out.find("OPERADOR"), std::string::npos) << audit.out;

  // Down: the validator's code says so, and the reason names the server.
  ASSERT_TRUE(server.stop());
  const std::string one = "type KS23A00012345\nleave\nquit\n";
  const Outcome down = play(one, {"APP_DATABASE=" + server.uri()});
  EXPECT_EQ(down.status, 0);
  EXPECT_NE(down.out.find("Cadastro inacessível"), std::string::npos) << down.out;
  EXPECT_NE(down.err.find("appdata: the data cannot be reached: PostgreSQL: "), std::string::npos)
      << down.err;
  ASSERT_TRUE(server.start());
  // A role the server does not know is refused, and said so the same way.
  const Outcome refused = play(one, {"APP_DATABASE=" + server.uri("cadastro", "nobody")});
  EXPECT_NE(refused.out.find("Cadastro inacessível"), std::string::npos) << refused.out;
  EXPECT_NE(refused.err.find("\"nobody\""), std::string::npos) << refused.err;
  const Outcome back = play(one, {"APP_DATABASE=" + server.uri()});
  EXPECT_EQ(back.err, "");
  EXPECT_NE(back.out.find("Refrigerador Frost Free 410 L Inox 220 V"), std::string::npos);
}

}  // namespace
