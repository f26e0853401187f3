// Screen-set files: what is wrong in one is said in one line with its line
// and column, by SCRRUN and by `consulta --check-screen-set` alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/scrrun/screen_set.h"
#include "tests/dialogue/edited_set.h"
#include "tests/dialogue/process.h"
#include "tests/dialogue/tmux.h"

namespace {

using dialogue_test::consulta;
using dialogue_test::run;
using dialogue_test::TempDir;
using dialogue_test::TempFile;

// A small set that is good; each case below breaks one thing of it.
const std::string good_set = R"toml([window]
title = "Cadastro"
id = "TSTP0001"
object = "WIN-TSTP0001"

[[control]]
kind = "entry"
name = "name"
label = "Nome"
at = { row = 2, column = 2 }
value_column = 8
object = "NOME"
offset = 249
width = 15
allowed = "A-Z"
refused = "Não ({char})"
full = "Cheio"

[[control]]
kind = "message"
at = { row = 4, column = 1 }
text = { offset = 2, width = 62 }
status = { offset = 165, width = 5 }

[[control]]
kind = "key"
key = "F10"
words = "Sair"
script = "quit"
ends = "F"
)toml";

std::string with(std::string_view from, std::string_view to) {
  std::string text = good_set;
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

TEST(ScreenSetFile, EachMistakeIsSaidWithItsLineAndColumn) {
  ASSERT_TRUE(scrrun::parse_screen_set(good_set, "set.toml")) << "the good set is good";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {with("title = \"Cadastro\"", "title = \"Cadastro"), "set.toml:2:18: Error while parsing"},
      {with("title = \"Cadastro\"\n", ""), "set.toml:1:1: window lacks \"title\""},
      {with("id =", "colour = \"red\"\nid ="), "set.toml:3:1: unknown key \"colour\" in window"},
      {with("label = \"Nome\"", "label = \"Nome\"\ncolour = \"red\""),
       "set.toml:10:1: unknown key \"colour\" in control 1"},
      {with("column = 2 }", "column = 2, colour = 1 }"),
       "set.toml:10:29: unknown key \"colour\" in control 1.at"},
      {with("kind = \"message\"", "kind = \"messages\""),
       "set.toml:20:8: unknown kind \"messages\" of control 2"},
      {with("offset = 249", "offset = 5920"),
       "set.toml:13:10: 15 bytes from offset 5920 go past the 5930 bytes of SCREEN-DATA"},
      {with("width = 62", "width = 0"), "set.toml:22:30: control 2.text.width is 1 or more"},
      {with("width = 15", "width = \"15\""), "set.toml:14:9: control 1.width is a number from 0"},
      {with("ends = \"F\"", "event = { code = \"X\", object = \"NOME\" }"),
       "set.toml:30:18: unknown event code \"X\" in control 3.event"},
      {with("ends = \"F\"", "ends = \"f\""),
       "set.toml:30:8: a key ends the dialogue with the end flag \"F\""},
      {with("ends = \"F\"", "event = { code = \"H\", object = \"WIN-TSTP0001\" }"),
       "set.toml:6:1: no key ends the dialogue"},
      {good_set + "[[control]]\nkind = \"group\"\n[[control.value]]\nname = \"x\"\n"
                  "label = \"X\"\nat = { row = 3, column = 2 }\nvalue_column = 5\noffset = 0\n"
                  "width = 1\nshows = \"money\"\n",
       "set.toml:40:9: unknown way \"money\" that x shows"},
      {with("object = \"NOME\"", "object = \"NOME-MUITO-MAIS-LONGO\""),
       "set.toml:12:10: control 1.object is an object name of 1 to 18 characters"},
      {with("allowed = \"A-Z\"", "allowed = \"Z-A\""),
       "set.toml:15:11: allowed: a range runs backwards"},
      {with("script = \"quit\"", "script = \"sair\""),
       "set.toml:29:10: \"sair\" is no script's word for a key"},
      {with("kind = \"key\"", "kind = \"key\"\nneeds = \"nome\""),
       "set.toml:27:9: \"nome\" names no entry with a validation"},
      {with("full = \"Cheio\"\n",
            "full = \"Cheio\"\n\n[[control]]\nkind = \"group\"\n\n[[control.value]]\n"
            "detail = \"lotes\"\n"),
       "set.toml:23:10: \"lotes\" is no detail of a serial number"},
  };
  for (const auto& c : cases) {
    const auto set = scrrun::parse_screen_set(c.text, "set.toml");
    ASSERT_FALSE(set) << c.message;
    EXPECT_TRUE(set.error().starts_with(c.message)) << set.error();
    EXPECT_EQ(set.error().find('\n'), std::string::npos) << set.error();
  }
}

TEST(ScreenSetFile, CheckedFromTheCommandLineAsTheWindowReadsIt) {
  const std::string installed = APP_MODULE_TREE "/PGMS/KST/KSTP2210.toml";
  auto r = run({consulta(), "--check-screen-set", installed});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");

  const TempFile broken(with("width = 15", "width = 15\nwidth = 16"));
  r = run({consulta(), "--check-screen-set", broken.path()});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.starts_with(broken.path() + ":15:9: ")) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

  r = run({consulta(), "--check-screen-set", "/nonexistent/set.toml"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "/nonexistent/set.toml: cannot read the screen set\n");
}

// A broken set in front of the tree: the window does not open, and the one
// line says why.
TEST(ScreenSetFile, ABrokenSetEndsTheWindowWithItsLine) {
  const TempDir tree;
  const std::string file = tree.path() + "/PGMS/KST/KSTP2210.toml";
  std::filesystem::create_directories(tree.path() + "/PGMS/KST");
  std::ofstream(file) << "[window]\ntitle = 3\n";
  const TempFile script("quit\n");
  const auto r = run({consulta(), "--script", script.path()},
                     {dialogue_test::in_front_of_the_tree(tree.path())});
  EXPECT_EQ(r.status, 4) << r.err;
  EXPECT_EQ(r.err, "consulta: the window did not open: " + file +
                       ":2:9: window.title is a text \"...\"\n");
}

// A set of no module of the application, served from its file alone: its
// entry takes what it allows, its key waits for the validation of a changed
// value and refuses one that was not accepted.
TEST(ScreenSetFile, SCRRUNServesASetOfItsOwn) {
  const struct {
    std::string script;
    std::string status;  // of every answer of the program
    std::vector<std::string> events;
    std::vector<std::string> notices;
  } cases[] = {
      {"type 12a4\nquery\nquit\n",
       "0",
       {"EVENT C CODIGO", "EVENT P WIN-TSTP0001", "EVENT   WIN-TSTP0001 END"},
       {"Só algarismos (U+0061)"}},
      {"query\ntype 7\nquery\nquery\nquit\n",
       "101",
       {"EVENT C CODIGO", "EVENT   WIN-TSTP0001 END"},
       {"Informe o código", "Recusado", "Corrija o código"}},
  };
  for (const auto& c : cases) {
    const TempFile script(c.script);
    const auto r = run({SET_HOST_PATH, "PGMS\\TST\\TSTP0001", script.path(), c.status},
                       {dialogue_test::in_front_of_the_tree(DIALOGUE_SET_TREE)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> events;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with("EVENT ")) events.push_back(line);
    EXPECT_EQ(events, c.events) << r.out;
    for (const auto& notice : c.notices)
      EXPECT_NE(r.out.find(notice), std::string::npos) << notice << "\n" << r.out;
  }
}

// The installed set, edited in front of the tree: the window shows what
// the file now says, in a script and on the terminal, with nothing built
// again.
TEST(ScreenSetFile, TheWindowShowsWhatTheEditedFileSays) {
  const TempDir tree;
  dialogue_test::write_edited_set(tree.path());
  const TempFile script("type KS23A00012345\nleave\nquit\n");
  const auto r = run({consulta(), "--script", script.path()},
                     {dialogue_test::in_front_of_the_tree(tree.path())});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto shown = dialogue_test::screens(r.out);
  ASSERT_GE(shown.size(), 3u) << r.out;
  ASSERT_EQ(shown[2].action, "leave");
  EXPECT_TRUE(dialogue_test::shows_the_edits(shown[2].text));
}

TEST(ScreenSetFile, TheTerminalShowsWhatTheEditedFileSays) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  const TempDir tree;
  dialogue_test::write_edited_set(tree.path());
  dialogue_test::Tmux tmux(
      dialogue_test::in_front_of_the_tree(tree.path()) + " " + consulta() + "; sleep 600", 80, 24);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.shows("Opções de consulta:"));
  tmux.keys({"KS23A00012345", "Tab"});
  ASSERT_TRUE(tmux.shows("L2301-FAB01-T1"));
  EXPECT_TRUE(dialogue_test::shows_the_edits(tmux.screen()));
}

}  // namespace
