// The example module with a window of its own (examples/window-module):
// launched from the query window in place of KSTP2234, its window comes
// from its screen-set file alone, and the query window takes over again
// when it ends.
#include <gtest/gtest.h>

#include <string>

#include "tests/dialogue/process.h"
#include "tests/dialogue/tmux.h"

namespace {

using dialogue_test::consulta;
using dialogue_test::run;
using dialogue_test::screens;
using dialogue_test::TempFile;

const char* const calculated =
    R"( Garantia Estendida do Número de Série                                  KSTP2234
────────────────────────────────────────────────────────────────────────────────
  Número de série:      KS23A00012345
  Produto:              Refrigerador Frost Free 410 L Inox 220 V
  Data de venda:        02/03/2023

> Meses de extensão:  [24]

  Garantia até:         02/03/2026

 Garantia calculada: 12 meses de fábrica e a extensão
────────────────────────────────────────────────────────────────────────────────
 F5 Calcular  F10 Voltar
)";

TEST(ExampleWindow, RunsFromItsScreenSetAndGivesTheWindowBack) {
  const TempFile script(
      "type KS23A00012345\nleave\nchoose 4\nquery\n"
      "calcular\ntype 4x\ntype 40\ncalcular\ntype 24\ncalcular\nvoltar\nquit\n");
  const auto r = run({consulta(), "--script", script.path()},
                     {dialogue_test::in_front_of_the_tree(DIALOGUE_EXAMPLE_WINDOW_TREE)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto s = screens(r.out);
  ASSERT_EQ(s.size(), 13u) << r.out;
  const auto shown = [&](std::size_t i) { return s[i].text; };
  // The window opens on what the query window handed over, nothing computed.
  EXPECT_TRUE(shown(4).starts_with(" Garantia Estendida do Número de Série")) << shown(4);
  EXPECT_NE(shown(4).find("  Garantia até:         —\n"), std::string::npos) << shown(4);
  // No months, a character its entry does not take, too many months.
  EXPECT_NE(shown(5).find(" A extensão vai de 1 a 36 meses\n"), std::string::npos) << shown(5);
  EXPECT_NE(shown(6).find(" Só algarismos (U+0078)\n"), std::string::npos) << shown(6);
  EXPECT_NE(shown(8).find(" A extensão vai de 1 a 36 meses\n"), std::string::npos) << shown(8);
  EXPECT_EQ(shown(10), calculated);
  EXPECT_TRUE(shown(11).starts_with(" Consulta de Número de Série")) << shown(11);
}

TEST(ExampleWindow, OnTheTerminalAsAPersonUsesIt) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  dialogue_test::Tmux tmux(dialogue_test::consulta_then_report(
      dialogue_test::in_front_of_the_tree(DIALOGUE_EXAMPLE_WINDOW_TREE)));
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.shows("Opções de consulta:"));
  tmux.keys({"KS23A00012345", "Tab"});
  ASSERT_TRUE(tmux.shows("Refrigerador Frost Free 410 L Inox 220 V"));
  tmux.keys({"Down", "Down", "Down"});
  ASSERT_TRUE(tmux.shows("[KSTP2234]"));
  tmux.keys({"F5"});
  ASSERT_TRUE(tmux.shows("Meses de extensão:"));
  tmux.keys({"24", "F5"});
  ASSERT_TRUE(tmux.shows("Garantia até:         02/03/2026"));
  tmux.keys({"F10"});
  ASSERT_TRUE(tmux.shows("F6 Detalhes"));
  EXPECT_EQ(tmux.screen().find("Meses de extensão"), std::string::npos) << tmux.screen();
  tmux.keys({"F10"});
  EXPECT_TRUE(tmux.shows("EXIT=0"));
}

TEST(ExampleWindow, ItsSetPassesTheCheck) {
  const auto r = run({consulta(), "--check-screen-set", EXAMPLE_WINDOW_SET});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
}

}  // namespace
