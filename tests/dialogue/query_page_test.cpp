// A query's page on a real terminal: its table fits the terminal's width,
// and is laid out again when the terminal changes size.
#include <gtest/gtest.h>

#include "tests/dialogue/tmux.h"

namespace {

using dialogue_test::Tmux;

TEST(QueryPage, ATableFitsTheTerminalAndFollowsItsWidth) {
  if (!dialogue_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux(dialogue_test::consulta() + "; sleep 600", 80, 24);
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.shows("Opções de consulta:"));
  tmux.keys({"KS21C01100578", "Tab"});
  ASSERT_TRUE(tmux.shows("Fogão 5 Bocas"));
  tmux.keys({"2", "F5"});
  // The column of problems narrows; the numbers of the calls stay whole.
  ASSERT_TRUE(tmux.shows(
      "\nCH-2023-000087  09/01/2023  20/01/2023    Encerrada  Rafael Lopes  Corrosão no …\n"));
  // Narrower, the heading wraps as a sentence and every column narrows.
  tmux.resize(40, 24);
  ASSERT_TRUE(tmux.shows("\nChamadas do número de série\n\"KS21C01100578\", da mais recente:\n"));
  ASSERT_TRUE(tmux.shows("\nCH-2…  09/0…  20/0…  Ence…  Rafa…  Corr…\n"));
  tmux.keys({"Enter"});
  tmux.resize(80, 24);
  ASSERT_TRUE(tmux.shows("> Opções de consulta:"));
}

}  // namespace
