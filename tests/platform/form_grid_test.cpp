// Forms the screen service has never seen, laid out from their controls
// alone: on the grid of the terminal and a script (rows, marks, cursor and
// where a click acts), and as a script plays them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "modcall/cp1252.h"
#include "modcall/field.h"
#include "platform/screen/backend.h"
#include "platform/screen/grid.h"
#include "tests/platform/script_file.h"

namespace {

using appscreen::Form;
using appscreen::Grid;
using appscreen::Key;
using Kind = Form::Text::Kind;

// A customer's window: two entries, the second focused, values under a
// heading, a message, a key on the grid and one that only the browser
// shows, and a hint.
Form customer_form() {
  Form form;
  form.title = "Cadastro de Cliente";
  form.id = "CLIP0100";
  form.title_at = appscreen::Place{0, 0};
  form.id_at = appscreen::Place{0, 32};
  form.controls = {
      Form::Text{.kind = Kind::rule, .at = {1, 0}, .width = 40, .line = "-"},
      Form::Entry{.label = "Nome",
                  .at = {2, 2},
                  .value_column = 12,
                  .value = "ANA",
                  .width = 10,
                  .action = "name",
                  .cursor = 3},
      Form::Entry{
          .label = "Cidade", .at = {3, 2}, .value_column = 12, .width = 8, .action = "city"},
      Form::Group{
          .heading = Form::Text{.kind = Kind::heading, .text = "Totais", .at = {5, 0}, .width = 40},
          .values = {{"Compras", "12", {6, 2}, 12}, {"Saldo", "9,50", {6, 20}, 28}}},
      Form::Message{.text = "Informe a cidade", .at = {8, 0}},
      Form::Button{.words = "F3 Gravar", .key = {Key::Name::function, 0, 3}, .at = {{9, 0}}},
      Form::Button{.words = "Esc Voltar", .key = {Key::Name::escape}},
      Form::Text{.kind = Kind::hint, .text = "Tab: campo", .at = {9, 11}},
  };
  form.focus = 2;
  form.focus_look = {">", true};
  return form;
}

const char* const customer_rows = R"(Cadastro de Cliente             CLIP0100
----------------------------------------
  Nome:    [ANA       ]
> Cidade:  [        ]

── Totais ──────────────────────────────
  Compras:  12      Saldo:  9,50

Informe a cidade
F3 Gravar  Tab: campo
)";

std::string text_of(const Grid& grid) {
  std::string text;
  for (const auto& row : grid.rows) text += std::string(app::without_trailing_spaces(row)) + "\n";
  return text;
}

TEST(FormGrid, EveryControlStandsAtItsPlace) {
  const Grid grid = appscreen::grid_of(customer_form());
  EXPECT_EQ(text_of(grid), customer_rows);
  // The focused entry: its cells marked, the cursor at the start of its text.
  ASSERT_EQ(grid.marks.size(), 1u);
  EXPECT_EQ(grid.marks[0].row, 3u);
  EXPECT_EQ(grid.marks[0].column, 12u);
  EXPECT_EQ(grid.marks[0].width, 8u);
  ASSERT_TRUE(grid.cursor);
  EXPECT_EQ(grid.cursor->row, 3u);
  EXPECT_EQ(grid.cursor->column, 12u);
}

// A rule repeats its line as many whole times as its width holds, a line
// of one character or of several, over what stands under it.
TEST(FormGrid, ARuleRepeatsItsLineWholeTimes) {
  const struct {
    const char* line;
    std::size_t width;
    const char* row;
  } cases[] = {
      {"-", 5, "-----...."},  {"─", 3, "───......"},   {"=-", 5, "=-=-....."},
      {"·─", 7, "·─·─·─..."}, {"abc", 2, "........."},
  };
  for (const auto& c : cases) {
    Form form;
    form.controls = {
        Form::Text{.kind = Kind::words, .text = ".........", .at = {0, 0}},
        Form::Text{.kind = Kind::rule, .at = {0, 0}, .width = c.width, .line = c.line}};
    EXPECT_EQ(appscreen::grid_of(form).rows.at(0), c.row) << c.line;
  }
}

// A click acts where the controls stand: in an entry with how far into it
// it fell, on a key's words; nowhere else, and not on a key that has no
// place on the grid.
TEST(FormGrid, AClickActsOnTheControlUnderIt) {
  const Grid grid = appscreen::grid_of(customer_form());
  const auto on_entry = grid.click(2, 14);
  ASSERT_TRUE(on_entry);
  EXPECT_EQ(on_entry->name, Key::Name::point);
  EXPECT_EQ(on_entry->control, 1u);
  EXPECT_EQ(on_entry->ch, U'\2');
  const auto on_second = grid.click(3, 19);  // its last cell, past its text
  ASSERT_TRUE(on_second);
  EXPECT_EQ(on_second->control, 2u);
  EXPECT_EQ(on_second->ch, U'\7');
  for (const std::size_t column : {0, 8}) {
    const auto on_key = grid.click(9, column);
    ASSERT_TRUE(on_key) << column;
    EXPECT_EQ(*on_key, (Key{Key::Name::function, 0, 3})) << column;
  }
  for (const auto& [row, column] : {std::pair{2, 11}, {2, 22}, {3, 20}, {9, 9}, {9, 11}, {6, 12}})
    EXPECT_FALSE(grid.click(row, column)) << row << "," << column;
  for (const auto& spot : grid.spots) EXPECT_NE(spot.key.name, Key::Name::escape);
}

// A list: its label with the current item's place, its items numbered under
// it, the current one starred, and marked while the list has the focus; a
// click on an item chooses it.
TEST(FormGrid, AListShowsItsItemsAndTheCurrentOne) {
  Form form;
  form.controls = {Form::List{.label = "Cores",
                              .at = {0, 2},
                              .item_column = 1,
                              .items = {"azul", "verde"},
                              .current = 1,
                              .action = "color"}};
  form.focus = 0;
  form.focus_look = {">", true};
  const Grid focused = appscreen::grid_of(form);
  EXPECT_EQ(text_of(focused), "> Cores: 2/2\n  1  azul\n *2  verde\n");
  ASSERT_EQ(focused.marks.size(), 1u);
  EXPECT_EQ(focused.marks[0].row, 2u);
  EXPECT_EQ(focused.marks[0].column, 1u);
  EXPECT_EQ(focused.marks[0].width, 9u);
  EXPECT_FALSE(focused.cursor);
  const auto clicked = focused.click(1, 6);
  ASSERT_TRUE(clicked);
  EXPECT_EQ(clicked->name, Key::Name::point);
  EXPECT_EQ(clicked->number, 1);

  // Without the focus, or with a look that shows none, nothing marks it.
  form.focus_look = {};
  EXPECT_EQ(text_of(appscreen::grid_of(form)), "  Cores: 2/2\n  1  azul\n *2  verde\n");
  EXPECT_TRUE(appscreen::grid_of(form).marks.empty());
  form.focus_look = {">", true};
  form.focus.reset();
  EXPECT_TRUE(appscreen::grid_of(form).marks.empty());
}

// The grid kept for a form is laid out again on any change, and only then.
TEST(FormGrid, TheKeptGridFollowsTheForm) {
  appscreen::KeptGrid kept;
  Form form = customer_form();
  const Grid* first = &kept.of(form);
  EXPECT_EQ(text_of(*first), customer_rows);
  EXPECT_EQ(&kept.of(customer_form()), first);
  std::get<Form::Entry>(form.controls[1]).value = "BETO";
  EXPECT_NE(text_of(kept.of(form)).find("[BETO      ]"), std::string::npos);
  form.focus = 1;
  EXPECT_EQ(kept.of(form).cursor->row, 2u);
}

// All that a grid shows and answers, as text to compare.
std::string described(const Grid& grid) {
  std::string text = text_of(grid);
  const auto place = [](const Grid::Mark& m) {
    return std::to_string(m.row) + "," + std::to_string(m.column) + "+" + std::to_string(m.width);
  };
  for (const auto& mark : grid.marks) text += "mark " + place(mark) + "\n";
  if (grid.cursor) text += "cursor " + place(*grid.cursor) + "\n";
  for (const auto& [at, key] : grid.spots)
    text += "spot " + place(at) + " " + std::to_string(static_cast<int>(key.name)) + " " +
            std::to_string(key.number) + " " + std::to_string(key.control) + "\n";
  return text;
}

// A form changed a step at a time, as its owner fills it in: the kept grid,
// which draws only the rows that changed, shows at every step what a grid
// laid out anew shows, where a long value runs under the value after it,
// where one runs past the screen's width, where a list grows and shrinks,
// and when a key's words change.
TEST(FormGrid, TheKeptGridDrawsWhatAFreshOneDraws) {
  Form form = customer_form();
  form.controls.push_back(Form::List{.label = "Cores",
                                     .at = {10, 2},
                                     .item_column = 1,
                                     .items = {"azul", "verde"},
                                     .action = "color"});
  form.controls.push_back(Form::Message{.at = {11, 30}});  // over the list's first item
  const auto entry = [&](std::size_t i) -> Form::Entry& {
    return std::get<Form::Entry>(form.controls[i]);
  };
  const auto value = [&](std::size_t i) -> std::string& {
    return std::get<Form::Group>(form.controls[3]).values[i].value;
  };
  const auto list = [&]() -> Form::List& { return std::get<Form::List>(form.controls[8]); };
  const std::pair<const char*, std::function<void()>> steps[] = {
      {"typed", [&] { entry(2).value = "Olinda", entry(2).cursor = 6; }},
      {"focus on the first entry", [&] { form.focus = 1; }},
      {"a value under the next one", [&] { value(0) = "1234567890123456789012345"; }},
      {"the value short again", [&] { value(0) = "7"; }},
      {"an entry past the screen's width", [&] { entry(1).value = std::string(90, 'x'); }},
      {"wider still", [&] { entry(1).value = std::string(120, 'y') + "ção"; }},
      {"the entry short again", [&] { entry(1).value = "ANA"; }},
      {"a message over a row of the list",
       [&] { std::get<Form::Message>(form.controls[9]).text = "Cor não encontrada"; }},
      {"another item current", [&] { list().current = 1, form.focus = 8; }},
      {"an item renamed", [&] { list().items[0] = "anil"; }},
      {"the list grown",
       [&] { list().items.push_back("vermelho"), list().items.push_back("ocre"); }},
      {"the list shrunk", [&] { list().items.resize(1), list().current = 0; }},
      {"no focus", [&] { form.focus.reset(); }},
      {"a key's words", [&] { std::get<Form::Button>(form.controls[5]).words = "F3 Gravar já"; }},
  };
  appscreen::KeptGrid kept;
  EXPECT_EQ(described(kept.of(form)), described(appscreen::grid_of(form)));
  for (const auto& [step, change] : steps) {
    change();
    EXPECT_EQ(described(kept.of(form)), described(appscreen::grid_of(form))) << step;
  }
}

// The kept grid draws a list's items only on the rows that show something
// else, and keeps the others and where a click on them falls: an item that
// grows or shrinks, away from the current one and with the focus elsewhere,
// is still clicked over its whole new width, and the current one is marked
// where it stands when the focus comes back to the list.
TEST(FormGrid, TheKeptGridClicksAListItemWhereItNowEnds) {
  Form form = customer_form();
  form.controls.push_back(Form::List{.label = "Cores",
                                     .at = {10, 2},
                                     .item_column = 1,
                                     .items = {"azul", "verde", "ocre"},
                                     .current = 2,
                                     .action = "color"});
  auto& items = std::get<Form::List>(form.controls.back()).items;
  appscreen::KeptGrid kept;
  (void)kept.of(form);
  for (const char* renamed : {"verde-escuro", "rosa", "lilás"}) {
    items[1] = renamed;
    EXPECT_EQ(described(kept.of(form)), described(appscreen::grid_of(form))) << renamed;
  }
  form.focus = form.controls.size() - 1;
  EXPECT_EQ(described(kept.of(form)), described(appscreen::grid_of(form)));
}

// Words alone on a row keep their order along it, and one that the words
// before it would run into is pushed past them with a space; the row grows
// past the width, and a click on the words acts where they now stand.
TEST(FormGrid, WordsThatGrowPushTheWordsAfterThemAlong) {
  Form form;
  form.title = "Cadastro de Clientes Especiais";
  form.id = "CLIP0100";
  form.title_at = appscreen::Place{0, 0};
  form.id_at = appscreen::Place{0, 24};
  form.controls = {
      Form::Text{.kind = Kind::hint, .text = "Tab campo", .at = {1, 30}},
      Form::Button{
          .words = "F5 Consultar tudo", .key = {Key::Name::function, 0, 5}, .at = {{1, 1}}},
      Form::Button{.words = "F6 Detalhes", .key = {Key::Name::function, 0, 6}, .at = {{1, 15}}},
      Form::Button{.words = "F10 Sair", .key = {Key::Name::function, 0, 10}, .at = {{2, 1}}},
      Form::Text{.kind = Kind::hint, .text = "Esc 5 = F5", .at = {2, 11}},
  };
  const Grid grid = appscreen::grid_of(form);
  EXPECT_EQ(text_of(grid),
            "Cadastro de Clientes Especiais CLIP0100\n"
            " F5 Consultar tudo F6 Detalhes Tab campo\n"
            " F10 Sair  Esc 5 = F5\n");
  for (const auto& [column, key] : {std::pair{17, 5}, {18, 0}, {19, 6}, {29, 6}, {30, 0}}) {
    const auto clicked = grid.click(1, column);
    EXPECT_EQ(clicked ? clicked->number : 0, key) << column;
  }
}

// A script prints the form as the grid lays it out, and hands over the
// action of whichever entry its word names.
// Texts that keep coming fill the decoded texts past their bound, which
// then start again: every text, new or met before, still comes back as its
// own characters.
TEST(FormGrid, DecodedTextsKeepEachTextsCharactersPastTheirBound) {
  appscreen::DecodedTexts texts;
  const auto text = [](int n) {
    return "Opção " + std::to_string(n) + " — não " + std::string(40, 'x');
  };
  constexpr int many = 2000;  // some 110 KiB of texts
  for (int n = 0; n < many; ++n) {
    ASSERT_EQ(texts.of(text(n)), cp1252::decode_utf8(text(n))) << n;
    ASSERT_EQ(texts.of(text(n / 2)), cp1252::decode_utf8(text(n / 2))) << n;
  }
}

TEST(FormGrid, AScriptPlaysAFormItHasNeverSeen) {
  using Argument = appscreen::ActionSpelling::Argument;
  const appscreen::ActionSpelling actions[] = {{"name", Argument::text}, {"city", Argument::text}};
  auto script = appscreen::load_script(test::script_file("city Recife\n"), actions);
  ASSERT_TRUE(script) << script.error();
  testing::internal::CaptureStdout();
  const appscreen::Input input = (*script)->next_input(customer_form());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string(customer_rows) + ">>> city Recife\n");
  EXPECT_EQ(input.kind, appscreen::Input::Kind::action);
  EXPECT_EQ(input.action, "city");
  EXPECT_EQ(input.text, "Recife");
}

}  // namespace
