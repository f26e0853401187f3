// The window as text, as the grid back-ends lay its form out: what every
// field shows, that it keeps its columns, and where a click acts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "modcall/cp1252.h"
#include "platform/screen/grid.h"
#include "platform/scrrun/window.h"
#include "tests/dialogue/window_set.h"

namespace {

using scrrun::Dialogue;
using scrrun::ScreenData;

std::size_t columns(const std::string& row) { return cp1252::decode_utf8(row).size(); }

std::string row_with(const appscreen::Grid& form, std::string_view text) {
  for (const auto& row : form.rows)
    if (row.find(text) != std::string::npos) return row;
  return "(no row with \"" + std::string(text) + "\")";
}

using dialogue_test::query_window;

struct WindowForm : testing::Test {
  ScreenData data;
  Dialogue dialogue{query_window()};
  void SetUp() override {
    app::fill_spaces(data);
    data.status_code.set(0);
    data.option_count.set(9);
  }
  appscreen::Grid form() {
    dialogue.take_up(data);
    return appscreen::grid_of(scrrun::window_form(data, dialogue));
  }
};

// Fields full of bytes that take more than one byte in UTF-8, or that
// Windows-1252 leaves undefined, still take one column each.
TEST_F(WindowForm, KeepsItsColumnsWhateverTheFieldsHold) {
  std::fill(std::begin(data.option_list.bytes), std::end(data.option_list.bytes), '\x81');
  for (auto* f : {&data.serial_no.bytes[0], &data.option_text.bytes[0], &data.sn_detail_3.bytes[0],
                  &data.sn_detail_4.bytes[0], &data.sn_detail_10.bytes[0]})
    *f = '\x80';
  data.msg_text.set(std::string(62, '\xE7'));
  const appscreen::Grid f = form();
  for (const auto& row : f.rows) EXPECT_LE(columns(row), 80u) << row;
}

TEST_F(WindowForm, ShowsEveryByteOfAField) {
  data.sn_detail_4.set("Fog\xE3o \x81\x8D\x8F\x90\x9D \x80 \x96 \x01");
  data.sn_detail_5.set("A");
  data.sn_detail_8.set("Q");  // no meaning known
  const appscreen::Grid f = form();
  EXPECT_NE(row_with(f, "Descrição do produto:").find("Fogão ����� € – ␁"), std::string::npos);
  EXPECT_NE(row_with(f, "Situação:").find("A (Ativo)"), std::string::npos);
  EXPECT_NE(row_with(f, "Tipo de cliente:").find("Q "), std::string::npos);
}

TEST_F(WindowForm, TheCursorFollowsTheSerialNumber) {
  data.serial_no.set("KS23");
  const appscreen::Grid f = form();
  ASSERT_TRUE(f.cursor);
  const std::string& row = f.rows[f.cursor->row];
  EXPECT_EQ(row.substr(0, 1), ">");
  const std::u32string chars = cp1252::decode_utf8(row);
  EXPECT_EQ(chars.substr(f.cursor->column - 4, 5), U"KS23 ");
}

TEST_F(WindowForm, TheMessageLineAndTheKeysStayAtTheBottom) {
  data.status_code.set(255);
  data.msg_text.set("N\xEDvel insuficiente para a op\xE7\xE3o");
  const appscreen::Grid f = form();
  ASSERT_GE(f.rows.size(), 3u);
  EXPECT_EQ(f.rows[f.rows.size() - 3], " Nível insuficiente para a opção");
  EXPECT_NE(f.rows.back().find("Esc 5 = F5"), std::string::npos);
}

TEST_F(WindowForm, AClickOnAKeysHintPressesIt) {
  const appscreen::Grid f = form();
  const auto spot_at = [&](std::string_view hint) -> const appscreen::Grid::Spot* {
    for (const auto& spot : f.spots) {
      const std::u32string row = cp1252::decode_utf8(f.rows[spot.place.row]);
      const std::u32string wanted = cp1252::decode_utf8(hint);
      if (row.substr(spot.place.column, spot.place.width) == wanted) return &spot;
    }
    return nullptr;
  };
  for (const auto& [hint, number] :
       {std::pair{"F5 Consultar", 5}, std::pair{"F2 Ajuda do campo", 2}, std::pair{"F9 Sobre", 9},
        std::pair{"F10 Sair", 10}}) {
    const auto* spot = spot_at(hint);
    ASSERT_NE(spot, nullptr) << hint;
    EXPECT_EQ(spot->key.name, appscreen::Key::Name::function) << hint;
    EXPECT_EQ(spot->key.number, number) << hint;
  }
  // The hint that explains Esc is no key of its own.
  for (const auto& spot : f.spots)
    EXPECT_FALSE(spot.key.name == appscreen::Key::Name::function && spot.key.number == 1 &&
                 spot.place.row == f.rows.size() - 1);
}

// The form kept between renders is the one the current data and dialogue
// give: built again on any change of either, and only then.
TEST(KeptWindowForm, FollowsEveryChangeOfWhatItShows) {
  ScreenData data;
  app::fill_spaces(data);
  data.option_count.set(9);
  Dialogue dialogue{query_window()};
  dialogue.take_up(data);
  scrrun::WindowForm kept;
  const auto rows = [&] { return appscreen::grid_of(kept.of(data, dialogue)).rows; };
  const auto built = [&] { return appscreen::grid_of(scrrun::window_form(data, dialogue)).rows; };
  const auto first = rows();
  EXPECT_EQ(&kept.of(data, dialogue), &kept.of(data, dialogue));
  EXPECT_EQ(rows(), first);

  data.sn_detail_4.set("Fog\xE3o");
  EXPECT_EQ(rows(), built());
  EXPECT_NE(rows(), first);

  data.sn_detail_4.set("");
  EXPECT_EQ(rows(), first);
  // The entry and a line of the option list, each alone.
  data.serial_no.set("KSG1");
  EXPECT_EQ(rows(), built());
  EXPECT_NE(rows(), first);
  std::ranges::copy(std::string_view("Op\xE7\xE3o nova"), data.option_list.bytes + 56);
  EXPECT_EQ(rows(), built());
  data.serial_no.set("");
  std::ranges::fill_n(data.option_list.bytes + 56, 10, ' ');
  EXPECT_EQ(rows(), first);
  appscreen::Input tab;
  tab.kind = appscreen::Input::Kind::key;
  tab.key.name = appscreen::Key::Name::tab;
  dialogue.take(tab);
  dialogue.run(data);  // the steps taken move the focus as they run
  EXPECT_EQ(rows(), built());
  EXPECT_NE(rows(), first);
}

}  // namespace
