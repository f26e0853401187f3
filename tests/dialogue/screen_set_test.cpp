// Screen-set files: what is wrong in one is said in one line with its line
// and column, by SCRRUN and by `consulta --check-screen-set` alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "platform/scrrun/compiled_set.h"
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

[record]
name = "SCREEN-DATA"
size = 5930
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
       "set.toml:44:9: unknown way \"money\" that x shows"},
      {with("object = \"NOME\"", "object = \"NOME-MUITO-MAIS-LONGO\""),
       "set.toml:12:10: control 1.object is an object name of 1 to 18 characters"},
      {with("allowed = \"A-Z\"", "allowed = \"Z-A\""),
       "set.toml:15:11: allowed: a range runs backwards"},
      {with("script = \"quit\"", "script = \"ok\""),
       "set.toml:29:10: \"ok\" is no script's word for a key"},
      {with("script = \"quit\"", "script = \"leave\""),
       "set.toml:29:10: \"leave\" is no script's word for a key"},
      {with("script = \"quit\"", "script = \"sair agora\""),
       "set.toml:29:10: \"sair agora\" is no script's word for a key"},
      {with("kind = \"key\"", "kind = \"key\"\nneeds = \"nome\""),
       "set.toml:27:9: \"nome\" names no entry with a validation"},
      {with("full = \"Cheio\"\n",
            "full = \"Cheio\"\n\n[[control]]\nkind = \"group\"\n\n[[control.value]]\n"
            "detail = \"lotes\"\n"),
       "set.toml:23:10: \"lotes\" is no detail of a serial number"},
      {with("ends = \"F\"\n",
            "ends = \"F\"\nescape = true\n[[control]]\nkind = \"key\"\nkey = \"F9\"\n"
            "words = \"Sobre\"\nscript = \"about\"\nevent = { code = \"H\", object = \"X\" }\n"
            "escape = true\n"),
       "set.toml:38:10: Esc presses one key, no more"},
      {with("size = 5930", "size = 250"),
       "set.toml:13:10: 15 bytes from offset 249 go past the 250 bytes of SCREEN-DATA"},
      {with("size = 5930", "size = 169"),
       "set.toml:34:8: record.size is 170 or more: every record begins with the head"},
      {with("[record]\n", "[recorde]\n"), "set.toml:1:1: the file lacks \"record\""},
  };
  for (const auto& c : cases) {
    const auto set = scrrun::parse_screen_set(c.text, "set.toml");
    ASSERT_FALSE(set) << c.message;
    EXPECT_TRUE(set.error().starts_with(c.message)) << set.error();
    EXPECT_EQ(set.error().find('\n'), std::string::npos) << set.error();
  }
}

TEST(ScreenSetFile, CheckedFromTheCommandLineAsTheWindowReadsIt) {
  dialogue_test::Outcome r{};
  for (const char* set : {"KSTP2210", "KSTP2211"}) {
    r = run({consulta(), "--check-screen-set",
             APP_MODULE_TREE "/PGMS/KST/" + std::string(set) + ".toml"});
    EXPECT_EQ(r.status, 0) << set << r.err;
    EXPECT_EQ(r.out + r.err, "") << set;
  }

  const TempFile broken(with("width = 15", "width = 15\nwidth = 16"));
  r = run({consulta(), "--check-screen-set", broken.path()});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.starts_with(broken.path() + ":15:9: ")) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

  r = run({consulta(), "--check-screen-set", "/nonexistent/set.toml"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "/nonexistent/set.toml: cannot read the screen set\n");
}

std::string bytes_of(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every part of a set that the sets hold comes back from its compiled form as
// it was read, and the build's forms beside the shipped sets are current.
TEST(CompiledScreenSet, HoldsTheSetItsFileIsReadInto) {
  const std::string shipped[] = {APP_MODULE_TREE "/PGMS/KST/KSTP2210.toml",
                                 APP_MODULE_TREE "/PGMS/KST/KSTP2211.toml"};
  for (const std::string& file :
       {shipped[0], shipped[1], std::string(DIALOGUE_SET_TREE "/PGMS/TST/TSTP0001.toml"),
        std::string(EXAMPLE_WINDOW_SET)}) {
    const std::string text = bytes_of(file);
    const auto read = scrrun::parse_screen_set(text, file);
    ASSERT_TRUE(read) << read.error();
    const auto again = scrrun::from_compiled_form(scrrun::compiled_form(*read, text), text);
    ASSERT_TRUE(again) << file;
    EXPECT_TRUE(*again == *read) << file;
  }
  for (const std::string& file : shipped) {
    const std::string text = bytes_of(file);
    const auto built = scrrun::from_compiled_form(bytes_of(file + ".compiled"), text);
    ASSERT_TRUE(built) << "no current compiled form beside " << file;
    EXPECT_TRUE(*built == *scrrun::parse_screen_set(text, file)) << file;
  }
}

// The form beside the file holds another title than the file, so that the
// title loaded tells which of the two was read: the form only while it was
// made from the file's very text and is whole and of this format.
TEST(CompiledScreenSet, TakenOnlyWhileMadeFromTheFileAndWhole) {
  auto marked = scrrun::parse_screen_set(good_set, "set.toml");
  ASSERT_TRUE(marked);
  marked->title = "Do compilado";
  const std::string form = scrrun::compiled_form(*marked, good_set);
  std::string other_format = form;
  other_format[0] ^= 1;  // the format comes first
  std::string changed = form;
  changed[form.size() / 2] ^= 0x20;
  const std::size_t format_size = 64;  // a SHA-256 digest in hex
  const struct {
    const char* what;
    std::string text;
    std::optional<std::string> form;
    std::string title;
  } cases[] = {
      {"made from the file", good_set, form, "Do compilado"},
      {"the file edited since", with("\"Cadastro\"", "\"Editado\""), form, "Editado"},
      {"none", good_set, std::nullopt, "Cadastro"},
      {"empty", good_set, "", "Cadastro"},
      {"cut short", good_set, form.substr(0, form.size() - 1), "Cadastro"},
      {"cut in its format", good_set, form.substr(0, 3), "Cadastro"},
      {"of another format", good_set, other_format, "Cadastro"},
      {"a byte changed", good_set, changed, "Cadastro"},
      {"a byte more", good_set, form + "x", "Cadastro"},
      {"garbage", good_set, std::string(form.size(), '\xff'), "Cadastro"},
      {"garbage after its format", good_set,
       form.substr(0, format_size) + std::string(form.size(), '\x7f'), "Cadastro"},
  };
  for (const auto& c : cases) {
    const TempDir dir;
    const std::string file = dir.path() + "/set.toml";
    std::ofstream(file) << c.text;
    if (c.form) std::ofstream(file + ".compiled", std::ios::binary) << *c.form;
    const auto set = scrrun::load_screen_set(file);
    ASSERT_TRUE(set) << c.what << ": " << set.error();
    EXPECT_EQ(set->title, c.title) << c.what;
  }

  const TempDir dir;
  const std::string file = dir.path() + "/set.toml";
  std::ofstream(file) << with("width = 15", "width = \"15\"");
  std::ofstream(file + ".compiled", std::ios::binary) << form;
  const auto broken = scrrun::load_screen_set(file);
  ASSERT_FALSE(broken) << "a file broken since its form was made";
  EXPECT_EQ(broken.error(), file + ":14:9: control 1.width is a number from 0");
}

// The build's maker of the forms fails on a set the window refuses, with
// the window's line, and leaves no form.
// A file whose size is not known until it is read to its end (a pipe here)
// is read whole all the same.
TEST(ScreenSetFile, ReadWholeWhenItsSizeIsToldAsNone) {
  const TempDir dir;
  const std::string file = dir.path() + "/set.toml";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(file) << good_set; });
  const auto read = scrrun::load_screen_set(file);
  writer.join();
  ASSERT_TRUE(read) << read.error();
  EXPECT_TRUE(*read == *scrrun::parse_screen_set(good_set, file));
}

TEST(CompiledScreenSet, MadeOfNoSetTheWindowRefuses) {
  const TempDir dir;
  const std::string file = dir.path() + "/set.toml";
  std::ofstream(file) << with("width = 15", "width = \"15\"");
  const app::Result<> made = scrrun::compile_screen_set(file, file + ".compiled");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), file + ":14:9: control 1.width is a number from 0");
  EXPECT_FALSE(std::filesystem::exists(file + ".compiled"));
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
// value and refuses one that was not accepted. Its keys are pressed by the
// words its file gives them, and a word that it does not give ("query",
// the query window's) is met as unknown.
TEST(ScreenSetFile, SCRRUNServesASetOfItsOwn) {
  const struct {
    std::string script;
    std::string status;  // of every answer of the program
    std::vector<std::string> events;
    std::vector<std::string> notices;
  } cases[] = {
      {"type 12a4\ngravar\nsair\n",
       "0",
       {"EVENT C CODIGO", "EVENT P WIN-TSTP0001", "EVENT   WIN-TSTP0001 END"},
       {"Só algarismos (U+0061)"}},
      {"gravar\ntype 7\ngravar\ngravar\nsair\n",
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
  const TempFile other_window("query\n");
  const auto r = run({SET_HOST_PATH, "PGMS\\TST\\TSTP0001", other_window.path()},
                     {dialogue_test::in_front_of_the_tree(DIALOGUE_SET_TREE)});
  EXPECT_NE(r.err.find(other_window.path() + ":1: unknown action \"query\"\n"), std::string::npos)
      << r.err;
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
