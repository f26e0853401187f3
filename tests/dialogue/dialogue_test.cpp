// The dialogue of the window WIN-KSTP2210 without a terminal: what the
// user's actions do to SCREEN-DATA and which event each hands over.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "modcall/module_call.h"
#include "platform/scrrun/dialogue.h"
#include "tests/dialogue/window_set.h"

namespace {

using dialogue_test::query_window;

using scrrun::Dialogue;
using Kind = scrrun::Control::Kind;
using scrrun::ScreenData;
using Name = appscreen::Key::Name;

// What SCRRUN may be handed as a data block, known when the call compiles:
// a record that opens with the head, or names its fields at their places.
struct OwnRecord {
  outside::ScreenHead head;
  app::Chars<4> code;
};
struct HeadNotFirst {
  app::Chars<4> code;
  outside::ScreenHead head;
};
struct EndFlagElsewhere {
  app::Chars<140> before;
  app::Chars<1> event_code;
  app::Chars<1> end_flag;
  app::Chars<28> rest;
};
static_assert(outside::ScreenRecord<OwnRecord> && outside::ScreenRecord<ScreenData>);
static_assert(!outside::ScreenRecord<HeadNotFirst> && !outside::ScreenRecord<EndFlagElsewhere> &&
              !outside::ScreenRecord<app::Chars<170>>);

const char* const options[] = {"Chamadas por N\xFAmero de S\xE9rie",
                               "Status do N\xFAmero de S\xE9rie",
                               "Observa\xE7\xE3o do N\xFAmero de S\xE9rie do Produto"};

// SCREEN-DATA as the front-end hands it over after its first refresh.
ScreenData loaded_screen() {
  ScreenData d;
  app::fill_spaces(d);
  for (auto* digits : {&d.status_code, &d.reserved_160}) digits->set(0);
  d.msg_number.set(2286);
  d.object_name.set("PRINCIPAL");
  d.option_count.set(std::size(options));
  for (std::size_t i = 0; i < std::size(options); ++i) {
    std::string line(options[i]);
    line.resize(55, ' ');
    line += '\n';
    std::copy(line.begin(), line.end(), d.option_list.bytes + 56 * i);
  }
  d.option_program.set("KSTP2232");
  d.option_level.set(9);
  return d;
}

// A script's action on the window, as the loader hands it over.
appscreen::Input action(std::string word, std::string text = {}, std::size_t number = 0) {
  appscreen::Input in;
  in.kind = appscreen::Input::Kind::action;
  in.action = std::move(word);
  in.text = std::move(text);
  in.number = number;
  return in;
}

// Where a click names the first control of a kind: its place among the
// set's controls, as the form holds them.
std::size_t first_control(Kind kind) {
  const auto& controls = query_window().controls;
  for (std::size_t i = 0; i < controls.size(); ++i)
    if (controls[i].kind == kind) return i;
  return controls.size();
}

appscreen::Input key(appscreen::Key k) {
  appscreen::Input in;
  in.kind = appscreen::Input::Kind::key;
  in.key = k;
  return in;
}

appscreen::Input function_key(int n) { return key({Name::function, 0, n}); }
appscreen::Input character(char32_t c) { return key({Name::character, c}); }

struct Window : testing::Test {
  ScreenData data = loaded_screen();
  Dialogue dialogue{query_window()};

  void SetUp() override { ASSERT_TRUE(opens()); }
  // The set starts with the highlighted option chosen, as a choice is made.
  testing::AssertionResult opens() {
    if (!dialogue.take_up(data) || event() != "C OPCAO-CONSULTA")
      return testing::AssertionFailure() << "no choice at the start: " << event();
    if (!program_returns() || event() != "C PRIO-MATRICULA")
      return testing::AssertionFailure() << "no level check at the start: " << event();
    if (program_returns()) return testing::AssertionFailure() << "more at the start: " << event();
    return testing::AssertionSuccess();
  }
  // The user does something; true when that hands an event over.
  bool user(const appscreen::Input& in) {
    dialogue.take(in);
    return dialogue.run(data);
  }
  // The program handles the event and calls the screen-set manager again.
  bool program_returns(unsigned status = 0, std::string_view message = "") {
    data.status_code.set(status);
    data.msg_text.set(message);
    return dialogue.take_up(data);
  }
  std::string event() const {
    std::string_view name = data.object_name.view();
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return std::string(1, data.event_code.bytes[0]) + " " + std::string(name) +
           (data.end_flag.equals("F") ? " F" : "");
  }
  std::string serial() const { return std::string(data.serial_no.view()); }
};

TEST_F(Window, EachActionHandsItsEventOver) {
  const struct {
    std::vector<appscreen::Input> inputs;
    std::string event;
  } cases[] = {
      {{action("help")}, "H WIN-KSTP2210"},
      {{action("ctxhelp")}, "A NUMERO-SERIE"},
      {{action("leave"), action("ctxhelp")}, "A OPCAO-CONSULTA"},
      {{action("refresh")}, "R WIN-KSTP2210"},
      {{action("about")}, "C SOBRE"},
      {{action("detail")}, "C WIN-KSTP2211"},
      {{action("query")}, "P WIN-KSTP2210"},
      {{function_key(5)}, "P WIN-KSTP2210"},
      {{action("quit")}, "  WIN-KSTP2210 F"},
      {{function_key(10)}, "  WIN-KSTP2210 F"},
      {{appscreen::Input{}}, "  WIN-KSTP2210 F"},  // the script is over
  };
  for (const auto& c : cases) {
    data = loaded_screen();
    data.serial_no.set("KS23A00012345");  // opened on a number, which was accepted
    dialogue = Dialogue{query_window()};
    ASSERT_TRUE(opens());
    bool handed = false;
    for (const auto& in : c.inputs) handed = user(in);
    EXPECT_TRUE(handed) << c.event;
    EXPECT_EQ(event(), c.event);
  }
}

TEST_F(Window, LeavingTheSerialNumberValidatesItOnlyWhenChanged) {
  EXPECT_FALSE(user(action("leave")));
  EXPECT_EQ(dialogue.focused().kind, Kind::list);

  EXPECT_FALSE(user(action("type", "ks-1")));
  EXPECT_EQ(serial(), "KS-1           ");
  EXPECT_TRUE(user(action("leave")));
  EXPECT_EQ(event(), "C NUMERO-SERIE");
  EXPECT_FALSE(program_returns());

  EXPECT_FALSE(user(key({Name::tab})));  // back into the field, then out unchanged
  EXPECT_FALSE(user(key({Name::enter})));
  EXPECT_EQ(dialogue.focused().kind, Kind::list);
}

TEST_F(Window, KeysEditTheSerialNumberInPlace) {
  for (const char32_t c : std::u32string_view(U"ABCD")) user(character(c));
  for (const auto& k : {key({Name::left}), key({Name::backspace}), key({Name::del}),
                        key({Name::home}), character(U'X'), key({Name::end}), character(U'Y')})
    EXPECT_FALSE(user(k));
  EXPECT_EQ(serial(), "XABY           ");
  EXPECT_EQ(dialogue.cursor(), 4u);

  user(character(U'\x15'));  // Ctrl-U
  EXPECT_EQ(serial(), std::string(15, ' '));
}

TEST_F(Window, RefusesWhatTheFieldCannotHoldAsItIsTyped) {
  const struct {
    std::string typed;
    std::string kept;
    std::string refused;  // named in the message
  } cases[] = {
      {"A😀B", "AB", "U+1F600"},
      {"KS 1", "KS1", "U+0020"},
      {"Ç-é", "-", "U+00E9"},  // the last one refused
      {"ks#23a", "KS23A", "U+0023"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(user(action("type", c.typed)));
    EXPECT_EQ(app::without_trailing_spaces(serial()), c.kept) << c.typed;
    EXPECT_NE(dialogue.message().find(c.refused), std::string::npos) << dialogue.message();
    EXPECT_TRUE(dialogue.in_error(0)) << c.typed;
  }

  EXPECT_FALSE(user(action("type", "0123456789ABCDEF")));
  EXPECT_EQ(serial(), "0123456789ABCDE");
  EXPECT_NE(dialogue.message().find("15"), std::string::npos) << dialogue.message();
}

TEST_F(Window, ChoosingAnOptionSendsItsDescriptionThenTheLevelCheck) {
  ASSERT_TRUE(user(action("choose", "", 2)));
  EXPECT_EQ(event(), "C OPCAO-CONSULTA");
  std::string expected(options[1]);
  expected.resize(55, ' ');
  EXPECT_EQ(std::string(data.option_text.view()), expected);

  ASSERT_TRUE(program_returns());
  EXPECT_EQ(event(), "C PRIO-MATRICULA");
  EXPECT_FALSE(program_returns());
  EXPECT_EQ(dialogue.highlight(0), 1u);
}

TEST_F(Window, ALaunchFromAChangedNumberWaitsForItsValidation) {
  const struct {
    std::string number;
    std::string launch;
    std::string event;
  } cases[] = {{"KS1", "query", "P WIN-KSTP2210"}, {"KS2", "detail", "C WIN-KSTP2211"}};
  for (const auto& c : cases) {
    user(action("type", c.number));
    ASSERT_TRUE(user(action(c.launch)));
    EXPECT_EQ(event(), "C NUMERO-SERIE");
    ASSERT_TRUE(program_returns());
    EXPECT_EQ(event(), c.event);
    EXPECT_FALSE(program_returns());
  }
  // A message for the number stops the launch.
  user(action("type", "KS3"));
  ASSERT_TRUE(user(action("query")));
  EXPECT_FALSE(program_returns(101, "N\xFAmero de s\xE9rie desconhecido"));
  EXPECT_EQ(dialogue.message(), "Número de série desconhecido");
  EXPECT_TRUE(dialogue.in_error(0));
  // The next key takes the message away, and the field is no longer in error.
  user(action("type", "KS4"));
  EXPECT_FALSE(dialogue.in_error(0));
}

TEST_F(Window, NoLaunchWithoutANumberThatWasAccepted) {
  const struct {
    std::vector<appscreen::Input> before;
    unsigned validation;  // what the program says of the number, when it is asked
    std::string message;
  } cases[] = {
      {{}, 0, "Informe o número de série antes de consultar"},
      {{action("type", "KS1"), action("leave")},
       101,
       "Corrija o número de série antes de consultar"},
  };
  for (const auto& c : cases) {
    for (const auto& launch : {function_key(5), function_key(6)}) {
      data = loaded_screen();
      dialogue = Dialogue{query_window()};
      ASSERT_TRUE(opens());
      for (const auto& in : c.before) {
        if (user(in)) {
          EXPECT_FALSE(program_returns(c.validation, "N\xFAmero recusado"));
        }
      }
      user(action("leave"));
      EXPECT_FALSE(user(launch)) << c.message;
      EXPECT_EQ(dialogue.message(), c.message);
      EXPECT_TRUE(dialogue.in_error(0));
      EXPECT_EQ(dialogue.focused().kind, Kind::entry);
    }
  }
  // Put right, it goes.
  user(action("type", "KS2"));
  ASSERT_TRUE(user(action("leave")));
  EXPECT_FALSE(program_returns());
  ASSERT_TRUE(user(function_key(5)));
  EXPECT_EQ(event(), "P WIN-KSTP2210");
}

TEST_F(Window, ALoadedListSaysSo) {
  ASSERT_TRUE(user(function_key(7)));
  EXPECT_FALSE(program_returns());
  EXPECT_EQ(dialogue.message(), "Lista de opções atualizada: 3 opções");
  // A message of the program's own says more.
  ASSERT_TRUE(user(function_key(7)));
  EXPECT_FALSE(program_returns(330, "Nenhuma op\xE7\xE3o"));
  EXPECT_EQ(dialogue.message(), "Nenhuma opção");
  EXPECT_FALSE(dialogue.in_error(0)) << "a message of the list, not of the number";
}

TEST_F(Window, StatusGoesBackToZeroOnceItsMessageIsShown) {
  EXPECT_FALSE(program_returns(330,
                               "N\xE3o h\xE1 op\xE7\xF5"
                               "es de consulta"));
  EXPECT_TRUE(data.status_code.is_zero());
  EXPECT_EQ(dialogue.message(), "Não há opções de consulta");

  user(key({Name::resize}));
  EXPECT_EQ(dialogue.message(), "Não há opções de consulta");
  user(key({Name::left}));
  EXPECT_EQ(dialogue.message(), "");

  data.status_code.bytes[4] = ' ';  // "0000 " is not "00000" either
  EXPECT_FALSE(dialogue.take_up(data));
  EXPECT_TRUE(data.status_code.is_zero());
}

TEST_F(Window, MovingTheHighlightChoosesTheOptionItLandsOn) {
  const struct {
    appscreen::Key key;
    std::size_t highlight;  // 3 options
  } moves[] = {{{Name::down}, 1}, {{Name::end}, 2}, {{Name::up}, 1}, {{Name::home}, 0}};
  user(action("leave"));
  for (const auto& m : moves) {
    ASSERT_TRUE(user(key(m.key)));
    EXPECT_EQ(event(), "C OPCAO-CONSULTA");
    std::string expected(options[m.highlight]);
    expected.resize(55, ' ');
    EXPECT_EQ(std::string(data.option_text.view()), expected);
    ASSERT_TRUE(program_returns());
    EXPECT_EQ(event(), "C PRIO-MATRICULA");
    EXPECT_FALSE(program_returns());
    EXPECT_EQ(dialogue.highlight(0), m.highlight);
  }
  // Nowhere to go: nothing is chosen again.
  EXPECT_FALSE(user(key({Name::up})));
  EXPECT_FALSE(user(key({Name::home})));
  EXPECT_FALSE(user(key({Name::page_up})));

  // The option's number chooses it; a number past the list does nothing.
  ASSERT_TRUE(user(character(U'3')));
  EXPECT_EQ(event(), "C OPCAO-CONSULTA");
  program_returns();
  program_returns();
  EXPECT_EQ(dialogue.highlight(0), 2u);
  EXPECT_FALSE(user(character(U'4')));
  EXPECT_EQ(dialogue.highlight(0), 2u);
}

TEST_F(Window, AClickFocusesTheFieldOrChoosesTheOption) {
  const appscreen::Key on_option_3{Name::point, 0, 3, first_control(Kind::list)},
      on_field{Name::point, 0, 0, first_control(Kind::entry)};
  ASSERT_TRUE(user(key(on_option_3)));
  EXPECT_EQ(event(), "C OPCAO-CONSULTA");
  ASSERT_TRUE(program_returns());
  EXPECT_FALSE(program_returns());
  EXPECT_EQ(dialogue.focused().kind, Kind::list);
  EXPECT_EQ(dialogue.highlight(0), 2u);
  EXPECT_FALSE(user(key(on_field)));
  EXPECT_EQ(dialogue.focused().kind, Kind::entry);
}

// The cursor goes where the click fell in the field, or after the text.
TEST_F(Window, AClickInTheFieldPutsTheCursorWhereItFell) {
  user(action("type", "ABCD"));
  for (const auto& [column, typed] : {std::pair{2u, "ABXCD"}, std::pair{12u, "ABXCDX"}}) {
    user(action("leave"));
    program_returns();
    EXPECT_FALSE(user(key({Name::point, column, 0, first_control(Kind::entry)})));
    EXPECT_EQ(dialogue.focused().kind, Kind::entry);
    user(character(U'X'));
    EXPECT_EQ(app::without_trailing_spaces(serial()), typed) << column;
  }
}

// Enter on the list hands over what F5 does, after the choice's events; a
// message on the choice stops the query.
TEST_F(Window, EnterOnTheListChoosesAndStartsTheQuery) {
  const struct {
    unsigned level_status;
    std::vector<std::string> events;
  } cases[] = {
      {0, {"C OPCAO-CONSULTA", "C PRIO-MATRICULA", "P WIN-KSTP2210"}},
      {255, {"C OPCAO-CONSULTA", "C PRIO-MATRICULA"}},
  };
  for (const auto& c : cases) {
    data = loaded_screen();
    data.serial_no.set("KS23A00012345");
    dialogue = Dialogue{query_window()};
    ASSERT_TRUE(opens());
    user(action("leave"));
    user(key({Name::down}));
    program_returns();
    program_returns();
    std::vector<std::string> events;
    for (bool handed = user(key({Name::enter})); handed;) {
      events.push_back(event());
      const bool level_check = event() == "C PRIO-MATRICULA";
      handed = program_returns(level_check ? c.level_status : 0, "N\xEDvel insuficiente") ||
               dialogue.run(data);
    }
    EXPECT_EQ(events, c.events) << c.level_status;
    EXPECT_EQ(std::string(data.option_text.view()).substr(0, 12), "Status do N\xFA");
  }
}

TEST_F(Window, AStartForTheRunningSetContinuesIt) {
  user(action("leave"));
  ASSERT_TRUE(user(key({Name::down})));
  ASSERT_TRUE(program_returns());
  EXPECT_FALSE(program_returns());
  ASSERT_TRUE(user(action("help")));
  EXPECT_FALSE(program_returns());
  EXPECT_EQ(dialogue.focused().kind, Kind::list);
  EXPECT_EQ(dialogue.highlight(0), 1u);

  // Once the dialogue has ended, the next call starts the set afresh, on the
  // option the program holds.
  ASSERT_TRUE(user(action("quit")));
  data.option_text.set(options[2]);
  EXPECT_FALSE(program_returns());
  EXPECT_EQ(dialogue.focused().kind, Kind::entry);
  EXPECT_EQ(dialogue.highlight(0), 2u);
}

TEST_F(Window, ANumberFromTheDetailWindowIsValidatedAtOnce) {
  user(action("type", "KS23A00012345"));
  ASSERT_TRUE(user(action("leave")));
  EXPECT_FALSE(program_returns());
  ASSERT_TRUE(user(action("detail")));
  data.serial_no.set("KS22B00480017");
  ASSERT_TRUE(program_returns());
  EXPECT_EQ(event(), "C NUMERO-SERIE");
  EXPECT_FALSE(program_returns());
}

TEST_F(Window, NothingToChooseFromAnEmptyList) {
  data = loaded_screen();
  data.option_count.set(0);
  dialogue = Dialogue{query_window()};
  EXPECT_FALSE(dialogue.take_up(data));
  EXPECT_FALSE(user(action("choose", "", 1)));
  EXPECT_FALSE(user(key({Name::end})));
  EXPECT_TRUE(data.option_text.equals(""));
}

// A set is found as a module is, by its name under the module root.
// The detail window's set over a record of its size: the program places
// the highlight through the list's choice, Esc and a script's "back" leave,
// and a program that ends the dialogue has the set start afresh.
TEST(DetailSet, TheProgramLeadsTheHighlightAndEndsTheDialogue) {
  static const auto set = scrrun::load_screen_set(APP_MODULE_TREE "/PGMS/KST/KSTP2211.toml");
  ASSERT_TRUE(set) << set.error();
  std::string record(set->record.size, ' ');
  const auto put = [&](std::size_t at, std::string_view bytes) {
    record.replace(at, bytes.size(), bytes);
  };
  put(165, "00000");
  put(200, "03");
  for (const char* number : {"KS1", "KS2", "KS3"})
    put(384 + 72 * static_cast<std::size_t>(number[2] - '1'), number);
  put(185, "KS2");
  const scrrun::DataBlock data(record.data(), record.size());
  const auto event = [&] {
    return std::string(1, record[141]) + " " +
           std::string(app::without_trailing_spaces(record.substr(142, 18))) +
           (record[140] == 'F' ? " F" : "");
  };
  Dialogue dialogue(*set);
  const auto user = [&](const appscreen::Input& in) {
    dialogue.take(in);
    return dialogue.run(data);
  };
  ASSERT_FALSE(dialogue.take_up(data));
  EXPECT_EQ(dialogue.highlight(0), 1u) << "opens on the choice the program holds";
  put(185, "KS3");
  ASSERT_FALSE(dialogue.take_up(data));
  EXPECT_EQ(dialogue.highlight(0), 2u) << "a choice the program made moves the highlight";
  ASSERT_TRUE(user(key({Name::up})));
  EXPECT_EQ(event(), "C NUMEROS");
  ASSERT_FALSE(dialogue.take_up(data));

  // Ended by the program, the set starts again: the focus on the list.
  ASSERT_FALSE(user(key({Name::tab})));
  ASSERT_EQ(dialogue.focused().kind, Kind::entry);
  dialogue.stop();
  ASSERT_FALSE(dialogue.take_up(data));
  EXPECT_EQ(dialogue.focused().kind, Kind::list);

  ASSERT_TRUE(user(key({Name::escape})));
  EXPECT_EQ(event(), "  WIN-KSTP2211 F");
  ASSERT_FALSE(dialogue.take_up(data));
  appscreen::Input back;
  back.kind = appscreen::Input::Kind::back;
  ASSERT_TRUE(user(back));
  EXPECT_EQ(event(), "  WIN-KSTP2211 F");
}

TEST(ScreenSet, ItsNameGivesItsFile) {
  const struct {
    std::string name;
    std::optional<std::string> file;  // below the module root
  } cases[] = {
      {"PGMS\\KST\\KSTP2210", "PGMS/KST/KSTP2210.toml"},
      {"PGMS\\KST\\KSTP2211.DLL", "PGMS/KST/KSTP2211.toml"},
      {" PGMS\\KST\\KSTP2210", std::nullopt},
      {"PGMS\\..\\KSTP2210", std::nullopt},
      {"", std::nullopt},
  };
  modcall::set_module_root(APP_MODULE_TREE);
  for (const auto& c : cases) {
    const auto file = scrrun::screen_set_file(c.name);
    EXPECT_EQ(file,
              c.file ? std::optional(std::string(APP_MODULE_TREE "/") + *c.file) : std::nullopt)
        << c.name;
  }
  modcall::set_module_root("");
}

}  // namespace
