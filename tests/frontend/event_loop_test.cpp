// The loop: one SCRRUN call per pass, the dispatch on the event code and the
// object name, the status check, the end flag and the screen-set restore.
#include "harness/fixture.h"

namespace frontend_test {
namespace {

using outside::ScreenData;

class EventLoop : public FrontEnd {
 protected:
  // Every call recorded, the catalogue's too; each case starts from a fresh
  // load of every module.
  void fresh_dialogue() {
    use_tree(standin_catalogue_tree);
    catalogue_offers_options();
    validator_answers("00000");
  }
};

const std::string list_again =
    R"(LSTP0870(""+1, "00", "KSTP2210", ""+55, "KSTP2231", "9", "09", [5544 bytes], "00000", )" +
    ctx_tail + ")";

// The calls that one event leads to, between its SCRRUN return and the next
// SCRRUN call.
TEST_F(EventLoop, EachEventCodeAndObjectNameStartsItsStep) {
  const std::string status_00255 = "00255";
  struct Case {
    char event;
    std::string object;
    std::vector<recorder::Write> data;
    Lines expected;
  };
  const Case cases[] = {
      {'R', "PRINCIPAL", {}, {"load UTBUSY", busy_show, list_again, busy_hide}},
      {'R', "WIN-KSTP2210", {}, {"load UTBUSY", busy_show, list_again, busy_hide}},
      {'R', "NUMERO-SERIE", {}, {"load UTBUSY", busy_show, busy_hide}},
      {'H',
       "PRINCIPAL",
       {put(&ScreenData::help_arg, "AJUDA-DA-JANELA")},
       {"load UTMANUAL", R"(UTMANUAL("2286", "AJUDA-DA-JANELA"+47))"}},
      {'A',
       "NUMERO-SERIE",
       {},
       {"load UTCTXHLP", R"(UTCTXHLP("A", "NUMERO-SERIE"+6, "KSTP2210", )" + ctx_4 + ", " + ctx_3 +
                             ", " + words + ")"}},
      {'C', "SOBRE", {}, {"load UTABOUT", R"(UTABOUT("01.00", "07/10/03", "KSTP2210"))"}},
      {'C', "sobre", {}, {}},
      {'C', " SOBRE", {}, {}},
      {'C',
       "WIN-KSTP2211",
       {},
       {"load UTTASKRG", task_go_ahead("KSTP2211"), "load KSTP2211", launched("KSTP2211")}},
      {'C',
       "NUMERO-SERIE",
       {put(&ScreenData::serial_no, serial)},
       {"load KSTV2210", first_validation(serial, "00000")}},
      {'C',
       "OPCAO-CONSULTA",
       {put(&ScreenData::option_text, cp1252("Status do Número de Série"))},
       {R"(LSTP0870("D", "00", "KSTP2210", "Status do Número de Série"+30, "KSTP2231", "9", "09", [5544 bytes], "00000", )" +
        ctx_tail + ")"}},
      {'C', "PRIO-MATRICULA", {}, {}},
      {'C', "OUTRO-OBJETO", {}, {}},
      {'P',
       "WIN-KSTP2210",
       {},
       {"load UTTASKRG", task_go_ahead("KSTP2231"), "load KSTP2231", launched("KSTP2231")}},
      {'P', "WIN-KSTP2211", {}, {}},
      {'P', "NUMERO-SERIE", {}, {}},
      {'E', "PRINCIPAL", {}, {"load UTNOTICE", notice("00000")}},
      // Once for the event, once for the status check.
      {'E',
       "PRINCIPAL",
       {put(&ScreenData::status_code, status_00255)},
       {"load UTNOTICE", notice(status_00255), notice(status_00255, R"("MENSAGEM 00255"+48)")}},
      {'X', "PRINCIPAL", {}, {}},
      {'r', "PRINCIPAL", {}, {}},
      {'e', "PRINCIPAL", {}, {}},
      {' ', "PRINCIPAL", {}, {}},
      {'r',
       "PRINCIPAL",
       {put(&ScreenData::status_code, "00330")},
       {"load UTNOTICE", notice("00330")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("event ") + c.event + " on " + c.object);
    fresh_dialogue();
    screen(c.event, c.object, c.data);

    run();

    EXPECT_EQ(after_event(1), c.expected);
    EXPECT_EQ(screen_calls(), 2u);
  }
}

// Only an upper-case "F" ends the loop, and the pass that brings it still
// runs its event's handler and its status check.
TEST_F(EventLoop, EndFlagEndsTheLoopAfterItsPass) {
  for (const char end_flag : {'F', 'f', ' ', 'X'}) {
    SCOPED_TRACE(std::string("END-FLAG ") + end_flag);
    fresh_dialogue();
    script().screen.push_back(
        {'C', "SOBRE", end_flag, {put(&ScreenData::status_code, "00417")}, {}, false});

    run();

    Lines expected = {"load UTABOUT", R"(UTABOUT("01.00", "07/10/03", "KSTP2210"))",
                      "load UTNOTICE", notice("00417")};
    if (end_flag == 'F')
      expected.insert(expected.end(),
                      {"load UTTASKRG", task_end("00417"), "load RLSK0417", release});
    EXPECT_EQ(after_event(1), expected);
    EXPECT_EQ(screen_calls(), end_flag == 'F' ? 1u : 2u);
  }
}

// The front-end never sets STATUS-CODE back: every later pass reports it.
TEST_F(EventLoop, StatusNobodySetsBackIsReportedAfterEveryPass) {
  fresh_dialogue();
  screen('X', "PRINCIPAL", {put(&ScreenData::status_code, "00330")});
  screen('H', "PRINCIPAL");
  screen('C', "NUMERO-SERIE");

  run();

  const std::string again = notice("00330", R"("MENSAGEM 00330"+48)");
  EXPECT_EQ(after_event(1), (Lines{"load UTNOTICE", notice("00330")}));
  EXPECT_EQ(after_event(2), (Lines{"load UTMANUAL", R"(UTMANUAL("2286", ""+62))", again}));
  EXPECT_EQ(after_event(3), (Lines{again}));
  EXPECT_EQ(after_event(4),
            (Lines{again, "load UTTASKRG", task_end("00330"), "load RLSK0417", release}));
}

// SCRRUN leaves a byte pattern in the control block at every return. After
// the busy indicator, the about box or a launch the next SCRRUN call finds
// the front-end's own set named again; after anything else the block as
// SCRRUN left it.
TEST_F(EventLoop, ScreenSetNamedAgainOnlyAfterModulesThatShowScreens) {
  const std::string left(400, '\xAB');
  const struct {
    char event;
    std::string object;
    std::vector<recorder::RegistryAnswer> registry;
    bool named_again;
  } cases[] = {
      {'R', "NUMERO-SERIE", {}, true},
      {'C', "SOBRE", {}, true},
      {'C', "WIN-KSTP2211", {}, true},
      {'P', "WIN-KSTP2210", {}, true},
      {'C', "WIN-KSTP2211", {{"00099", ""}}, false},
      {'P', "WIN-KSTP2210", {{"00099", ""}}, false},
      {'H', "PRINCIPAL", {}, false},
      {'A', "PRINCIPAL", {}, false},
      {'E', "PRINCIPAL", {}, false},
      {'C', "NUMERO-SERIE", {}, false},
      {'C', "OPCAO-CONSULTA", {}, false},
      {'C', "PRIO-MATRICULA", {}, false},
      {'X', "PRINCIPAL", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("event ") + c.event + " on " + c.object);
    fresh_dialogue();
    write("SCRRUN", 1, 0, left);
    script().registry.assign(c.registry.begin(), c.registry.end());
    screen(c.event, c.object);

    run();

    EXPECT_EQ(control_at(2), c.named_again ? continued(left) : left);
  }
}

}  // namespace
}  // namespace frontend_test
