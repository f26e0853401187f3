// The window over a cadastro of the test's own, played from a script: what
// the user sees when the data cannot be reached, the one connection of the
// process, and the record the registry and the lock release keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/data/database.h"
#include "tests/data/support.h"
#include "tests/dialogue/tmux.h"

namespace {

using dialogue_test::TempDir;
using dialogue_test::TempFile;

dialogue_test::Outcome play(const std::string& script, const std::vector<std::string>& env) {
  const TempFile file(script);
  return dialogue_test::run({dialogue_test::consulta(), "--script", file.path()}, env);
}

std::size_t count(const std::string& text, std::string_view piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

const std::string every_query = [] {
  std::string script = "type KS23A00012345\nleave\n";
  for (int n = 1; n <= 9; ++n) script += "choose " + std::to_string(n) + "\nquery\nok\n";
  return script + "detail\nback\nquit\n";
}();

const std::string message = "Cadastro inacessível: não foi possível acessar os dados.";

std::string read_trace(const std::string& trace) {
  std::ifstream in(trace);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A missing or damaged database ends nothing and shows no empty answer:
// the validator's code says the data cannot be reached, and the reason goes
// to standard error and to the trace.
TEST(Window, ADatabaseThatCannotBeReachedIsSaidAndTheWindowGoesOn) {
  const TempDir dir;
  const std::string damaged = dir.path() + "/damaged.db";
  std::ofstream(damaged) << std::string(2048, 'x');
  for (const std::string& where : {dir.path() + "/none.db", damaged}) {
    SCOPED_TRACE(where);
    const std::string trace = dir.path() + "/call.trace";
    const auto r = play("type KS23A00012345\nleave\nchoose 9\nquit\n",
                        {"APP_DATABASE=" + where, "APP_MODULE_TRACE=" + trace});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto s = dialogue_test::screens(r.out);
    ASSERT_EQ(s.size(), 5u) << r.out;
    EXPECT_NE(s[2].text.find(" " + message + "\n"), std::string::npos) << s[2].text;
    EXPECT_NE(s[3].text.find("[KSTP2239]"), std::string::npos) << "the window goes on";
    const std::string reason = "appdata: the data cannot be reached: SQLite " + where;
    EXPECT_NE(r.err.find(reason), std::string::npos) << r.err;
    EXPECT_NE(read_trace(trace).find(reason), std::string::npos);
    std::remove(trace.c_str());
  }
}

// A cadastro that lost every table but the serial numbers: the number is
// valid, and every query and the detail window's list say that their data
// cannot be reached, none of them that there is nothing.
TEST(Window, EveryQueryWhoseDataCannotBeReachedSaysSo) {
  const TempDir dir;
  const std::string db = data_test::sample_cadastro(dir.path());
  {
    auto open = appdata::open(db);
    ASSERT_TRUE(open) << open.error();
    for (const std::string_view table : appdata::tables) {
      if (table == "numeros_serie") continue;
      ASSERT_TRUE((*open)->run_script("DROP TABLE " + std::string(table)));
    }
  }
  const auto r = play(every_query, {"APP_DATABASE=" + db});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(count(r.out, message), 9u) << r.out;  // the detail window's list still comes
  EXPECT_EQ(count(r.out, "Nenhum"), 0u) << r.out;
  EXPECT_NE(r.err.find("no such table"), std::string::npos) << r.err;
}

// A large cadastro: the detail window lists a stretch around the number it
// holds, opening on it; F8 and F7 move the stretch, and the search brings
// it to where the beginning of a number stands. The number taken from a
// moved stretch comes back to the window.
TEST(Window, TheDetailWindowPagesThroughALargeCadastro) {
  const TempDir dir;
  const std::string db = dir.path() + "/large.db";
  for (const auto& args : {std::vector<std::string>{"--database", db, "init"},
                           {"--database", db, "generate", "--serials", "200"}})
    ASSERT_EQ(data_test::consulta_data(args).status, 0);
  const auto r = play(
      "type KSG000000000030\nleave\ndetail\nlater\nearlier\nearlier\nearlier\nearlier\n"
      "type ksg0000000001\nkey enter\nchoose 8\nselect\nquit\n",
      {"APP_DATABASE=" + db});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto s = dialogue_test::screens(r.out);
  ASSERT_EQ(s.size(), 14u) << r.out;
  const auto shows = [](const std::string& screen, std::initializer_list<std::string> rows) {
    for (const std::string& row : rows) EXPECT_NE(screen.find(row), std::string::npos) << screen;
  };
  // 6 numbers before the one the window holds and 6 from it.
  shows(s[3].text, {"cadastro: 7/12\n", "\n   1  KSG000000000024  ", "\n  *7  KSG000000000030  ",
                    "\n   12 KSG000000000035  "});
  shows(s[4].text, {"\n   1  KSG000000000035  ", "\n   12 KSG000000000046  "});
  shows(s[5].text, {"\n   1  KSG000000000023  ", "\n   12 KSG000000000034  "});
  // The stretch that reaches the first number goes no further back.
  for (const std::size_t at : {7, 8})
    shows(s[at].text, {"\n   1  KSG000000000001  ", "\n   12 KSG000000000012  "});
  // The search takes the beginning of a number, in capitals, and the list
  // opens on the first number that begins so.
  shows(s[9].text, {"Procurar pelo começo do número: [KSG0000000001  ]"});
  shows(s[10].text, {"\n   1  KSG000000000094  ", "\n  *7  KSG000000000100  "});
  shows(s[12].text, {"[KSG000000000101]"});
}

// The connection is opened once and kept while the modules that use it are
// loaded and unloaded: the validator at the end, every query module and
// the detail window after each call.
TEST(Window, OneConnectionServesTheWholeRun) {
  const TempDir dir;
  const std::string trace = dir.path() + "/call.trace";
  const auto r = play(every_query, {"APP_MODULE_TRACE=" + trace});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  std::ifstream in(trace);
  const std::string traced{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(count(traced, "] data opened SQLite "), 1u) << traced;
  EXPECT_GE(count(traced, "unload PGMS\\KST\\KSTP22"), 10u) << traced;
}

// The library stays when the only module that brought it in is unloaded,
// and with it the connection.
TEST(Window, TheDataLibraryOutlivesTheModuleThatLoadedIt) {
  const TempDir dir;
  const std::string trace = dir.path() + "/call.trace";
  const auto r = dialogue_test::run({UNLOAD_PROBE_PATH}, {"APP_MODULE_TRACE=" + trace});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "first 00000\nafter unload: data library loaded\nagain 00000\n");
  const std::string traced = read_trace(trace);
  EXPECT_EQ(count(traced, "] unload PGMS\\KST\\KSTV2210.DLL"), 1u) << traced;
  EXPECT_EQ(count(traced, "] data opened SQLite "), 1u) << traced;
}

// A window that only quits over the sample cadastro reaches no data: the
// registry and the lock release know without the data library that it keeps
// no record, which the trace says once for both.
TEST(Window, ARunThatReachesNoDataNeverLoadsTheDataLibrary) {
  const TempDir dir;
  const std::string trace = dir.path() + "/call.trace";
  const auto r = play("quit\n", {"APP_MODULE_TRACE=" + trace, "LD_DEBUG=files"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("RLSK0417.so"), std::string::npos) << "the lock release was loaded";
  EXPECT_EQ(r.err.find("libappdata"), std::string::npos) << r.err;
  const std::string traced = read_trace(trace);
  EXPECT_EQ(count(traced, "] data keeps no record: the sample cadastro is only read\n"), 1u)
      << traced;
}

// Every launch and the end are written with the terminal and the session;
// the lock release closes them in the operator's name; audit lists them.
TEST(Window, TheRegistryKeepsARecordThatAuditLists) {
  const TempDir dir;
  const std::string db = data_test::sample_cadastro(dir.path());
  const auto r = play("type KS23A00012345\nleave\nchoose 5\nquery\nok\ndetail\nback\nquit\n",
                      {"APP_DATABASE=" + db});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto audit = data_test::consulta_data({"--database", db, "audit"});
  ASSERT_EQ(audit.status, 0) << audit.err;
  std::vector<std::string> lines;
  std::istringstream rows(audit.out);
  for (std::string line; std::getline(rows, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 5u) << audit.out;  // the headings, their rule, three rows
  EXPECT_TRUE(lines[0].starts_with("Momento")) << lines[0];
  const std::string_view expected[] = {"KSTP2235", "KSTP2211", "KSTP2211"};
  const std::string_view functions[] = {"  I  ", "  I  ", "  E  "};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string& line = lines[i + 2];
    EXPECT_NE(line.find(functions[i]), std::string::npos) << line;
    EXPECT_NE(line.find("TERMINAL-01  1       KSTP2210  " + std::string(expected[i]) + "  00000"),
              std::string::npos)
        << line;
    EXPECT_TRUE(line.ends_with("OPERADOR")) << "closed by the lock release: " << line;
  }

  // A later run's release closes its own records and leaves those already
  // closed as they were.
  ASSERT_EQ(play("quit\n", {"APP_DATABASE=" + db}).status, 0);
  const auto again = data_test::consulta_data({"--database", db, "audit"});
  ASSERT_EQ(again.status, 0) << again.err;
  std::vector<std::string> after;
  std::istringstream rows_after(again.out);
  for (std::string line; std::getline(rows_after, line);) after.push_back(line);
  ASSERT_EQ(after.size(), 6u) << again.out;
  EXPECT_EQ(std::vector(after.begin(), after.begin() + 5), lines);
  EXPECT_TRUE(after[5].ends_with("OPERADOR")) << after[5];
}

// On a terminal the reason would garble the window: it waits until the
// window has given the terminal back.
TEST(Window, OnATerminalTheReasonComesOnceTheWindowHasEnded) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  const TempDir dir;
  dialogue_test::Tmux tmux(
      "APP_DATABASE=" + dir.path() + "/none.db " + dialogue_test::consulta() + "; sleep 600", 80,
      24);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.shows("Opções de consulta:"));
  tmux.keys({"KS23A00012345", "Tab"});
  ASSERT_TRUE(tmux.shows(message));
  const std::string window = tmux.screen();
  EXPECT_EQ(window.find("appdata:"), std::string::npos) << window;
  EXPECT_NE(window.find("[KS23A00012345  ]"), std::string::npos) << window;
  tmux.keys({"F10"});
  EXPECT_TRUE(tmux.shows("appdata: the data cannot be reached: SQLite " + dir.path()));
}

}  // namespace
