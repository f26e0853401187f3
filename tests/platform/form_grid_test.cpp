// Forms the screen service has never seen, laid out from their controls
// alone: on the grid of the terminal and a script (rows, marks, cursor and
// where a click acts), and as a script plays them.
#include <gtest/gtest.h>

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

// A script prints the form as the grid lays it out, and hands over the
// action of whichever entry its word names.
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
