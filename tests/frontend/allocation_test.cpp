// The front-end allocates nothing per event or per entry: its storage is
// fixed. Counted over the events of a second entry that load no module, and
// its shutdown; the stand-ins' own allocations are not counted.
#include "harness/fixture.h"

namespace frontend_test {
namespace {

using outside::ScreenData;
using Allocation = FrontEnd;

TEST_F(Allocation, CounterSeesTheRunTimesAllocations) {
  recorder::start_counting();
  const auto file = modcall::file_for("PGMS\\KST\\KSTP2239.DLL");
  EXPECT_GT(recorder::stop_counting(), 0u);
  EXPECT_TRUE(file.has_value());
}

TEST_F(Allocation, NoneInAnEntrysEventsAndShutdown) {
  const std::string status = cp1252("Status do Número de Série");
  area_.ca_level.set("A");  // the query is refused before the registry
  const auto events = [&](bool count) {
    script().screen.push_back({'H', "PRINCIPAL", ' ', {}, {}, count});
    screen('A', "NUMERO-SERIE");
    screen('C', "SOBRE");
    screen('C', "OPCAO-CONSULTA", {put(&ScreenData::option_text, status)});
    screen('C', "PRIO-MATRICULA");
    screen('E', "PRINCIPAL");
    screen('X', "PRINCIPAL");
    script().registry.push_back({"00099", ""});
    screen('C', "WIN-KSTP2211");
    screen('P', "WIN-KSTP2210");
  };
  // The first entry loads every module these events call.
  events(false);
  run();

  events(true);
  run();
  const std::size_t allocations = recorder::stop_counting();

  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(screen_calls(), 2 * 10u);
  EXPECT_EQ(calls("UTABOUT").size(), 2u);
  EXPECT_EQ(calls("UTTASKRG").size(), 2 * 2u);
}

}  // namespace
}  // namespace frontend_test
