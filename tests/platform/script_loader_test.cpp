// The script loader with actions of a form's own: it knows only the keys,
// the answers and the spellings it is given.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "modcall/appscreen/screen.h"
#include "tests/platform/script_file.h"

namespace {

using Argument = appscreen::ActionSpelling::Argument;
using Kind = appscreen::Input::Kind;

// "stop" names no argument kind, and the refusals below show that such an action takes nothing
// after it.
constexpr std::array<appscreen::ActionSpelling, 3> own_actions = {{
    {"jump", Argument::number},
    {"say", Argument::text},
    {"stop"},
}};

TEST(ScriptLoader, HandsOverTheOwnActionsWithTheirArguments) {
  const auto loaded = appscreen::use_script(
      test::script_file("jump 12\n# a comment\nsay  two words \nstop\nkey F5\npick 3\n"),
      own_actions);
  ASSERT_TRUE(loaded) << loaded.error();
  const appscreen::Form form;
  const struct {
    Kind kind;
    std::string action;
    std::string text;
    std::size_t number;
    std::size_t line;
  } expected[] = {
      {Kind::action, "jump", "", 12, 1}, {Kind::action, "say", "two words", 0, 3},
      {Kind::action, "stop", "", 0, 4},  {Kind::key, "", "", 0, 5},
      {Kind::pick, "", "", 3, 6},        {Kind::end, "", "", 0, 0},
  };
  // Each call hands over the following input, so the rows must stand in script order, with the end
  // last.
  for (const auto& e : expected) {
    const appscreen::Input in = appscreen::next_input(form);
    EXPECT_EQ(in.kind, e.kind) << e.line;
    EXPECT_EQ(in.action, e.action) << e.line;
    EXPECT_EQ(in.text, e.text) << e.line;
    EXPECT_EQ(in.number, e.number) << e.line;
    EXPECT_EQ(in.line, e.line);
  }
  EXPECT_FALSE(appscreen::script_error().has_value());
  appscreen::finish();
}

TEST(ScriptLoader, RefusesWhatNoSpellingAllows) {
  const struct {
    std::string script;
    std::string error;
  } cases[] = {
      {"stop\ntype KS1\n", ":2: unknown action \"type\""},  // another form's action
      {"jump\n", ":1: \"jump\" needs a number from 1"},
      {"jump 0\n", ":1: \"jump\" needs a number from 1"},
      {"say\n", ":1: \"say\" needs the text to type"},
      {"stop now\n", ":1: \"stop\" takes nothing after it"},
      {"key nokey\n", ":1: unknown key \"nokey\""},
  };
  for (const auto& c : cases) {
    // The file is named after the test, so each case overwrites the script of the one before.
    const std::string path = test::script_file(c.script);
    const auto loaded = appscreen::use_script(path, own_actions);
    EXPECT_FALSE(loaded) << c.script;
    EXPECT_EQ(loaded.error(), path + c.error) << c.script;
  }
}

}  // namespace
