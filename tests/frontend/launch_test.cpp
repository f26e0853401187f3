// Launches: the registry's go-ahead, the area the launched module receives,
// its unload, and the window taken back.
#include <cstring>

#include "harness/fixture.h"

namespace frontend_test {
namespace {

using outside::ScreenData;

class Launch : public FrontEnd {
 protected:
  void SetUp() override { start_over(); }

  // Every module unloaded and the script emptied, for the next case.
  void start_over() {
    FrontEnd::SetUp();
    original_area_ = area_;
    validator_answers("00000");
    // SCRRUN leaves a pattern in the control block at every return, so a
    // restore shows.
    write("SCRRUN", 1, 0, left);
  }

  // `then`: what follows the registry's answer in the record.
  void expect_skipped(const std::vector<std::string>& paths, const Lines& then = {});

  // The caller hands a serial number over; start-up validates it.
  void caller_hands_over(std::string_view serial_no) {
    area_.ca_param_flag.set("1");
    std::memcpy(area_.ca_param_data.bytes, serial_no.data(), serial_no.size());
  }

  std::string received_area(std::string_view module, std::size_t n = 0) const {
    return calls(module).at(n)->args[0].in;
  }
  std::string caller_area_but_new_set() const {
    std::string area(app::bytes_of(original_area_));
    area[94] = 'N';
    return area;
  }

  const std::string left = std::string(400, '\xAB');
  app::CommonArea original_area_;
  const std::string status_text = cp1252("Status do Número de Série");
};

// The road of one query: the user validates a number, picks "Status do
// Número de Série" and starts the query, twice.
TEST_F(Launch, MainRoad) {
  screen('C', "NUMERO-SERIE", {put(&ScreenData::serial_no, serial)});
  screen('C', "OPCAO-CONSULTA", {put(&ScreenData::option_text, status_text)});
  screen('P', "WIN-KSTP2210");
  screen('P', "WIN-KSTP2210");

  EXPECT_EQ(run(), 0);

  const std::string scrrun = R"(SCRRUN([400 bytes], [5930 bytes], ""+54))";
  EXPECT_EQ(lines(), (Lines{
                         "load UTGETDAT",
                         get_date,
                         "load UTBUSY",
                         busy_show,
                         busy_hide,
                         "load SCRRUN",
                         scrrun + " {C NUMERO-SERIE}",
                         "load KSTV2210",
                         first_validation(serial, "00000"),
                         scrrun + " {C OPCAO-CONSULTA}",
                         scrrun + " {P WIN-KSTP2210}",
                         "load UTTASKRG",
                         task_go_ahead("KSTP2239"),
                         "load KSTP2239",
                         launched("KSTP2239"),
                         scrrun + " {P WIN-KSTP2210}",
                         task_go_ahead("KSTP2239"),
                         "load KSTP2239",  // unloaded after the first query
                         launched("KSTP2239"),
                         scrrun + " {out of script: F}",
                         task_end("00000", R"("KSTP2239")", R"("PGMS\KST\KSTP2239.DLL"+19)"),
                         "load RLSK0417",
                         release,
                     }));
  const ScreenData chosen = data_at(3);
  EXPECT_EQ(chosen.option_program.view(), "KSTP2239");
  EXPECT_EQ(chosen.option_level.view(), "9");
  const std::string expected_area =
      child_area(original_area_, path_of("KSTP2239"), layout_c(serial));
  EXPECT_EQ(received_area("KSTP2239", 0), expected_area);
  EXPECT_EQ(received_area("KSTP2239", 1), expected_area);
  EXPECT_EQ(control_at(4), continued(left));
  EXPECT_EQ(data_at(4).status_code.view(), "00000");
  EXPECT_EQ(std::string(app::bytes_of(area_)), caller_area_but_new_set());
}

// The layout goes by all 8 bytes of the target's identifier; every other byte
// of the area is the caller's, but the path, the two flags and the
// parameters.
TEST_F(Launch, AreaLayoutByTarget) {
  const struct {
    const char* what;
    char event;
    std::string object;
    std::string option_program;  // as the screen set leaves it; empty: untouched
    std::string path;            // the registry's; empty: its own
    std::string target_id;
    std::string module;
    std::string params;
  } cases[] = {
      {"KSTP2233", 'P', "WIN-KSTP2210", "KSTP2233", "", "KSTP2233", "KSTP2233", layout_a(serial)},
      {"KSTP2235", 'P', "WIN-KSTP2210", "KSTP2235", "", "KSTP2235", "KSTP2235", layout_b()},
      {"KSTP2234", 'P', "WIN-KSTP2210", "KSTP2234", "", "KSTP2234", "KSTP2234", layout_c(serial)},
      {"KSTP2239", 'P', "WIN-KSTP2210", "KSTP2239", "", "KSTP2239", "KSTP2239", layout_c(serial)},
      // The detail window's layout is its own handler's: as a query it gets C.
      {"query on KSTP2211", 'P', "WIN-KSTP2210", "KSTP2211", "", "KSTP2211", "KSTP2211",
       layout_c(serial)},
      {"lower case kstp2233", 'P', "WIN-KSTP2210", "kstp2233", path_of("KSTP2233"), "kstp2233",
       "KSTP2233", layout_c(serial)},
      {"lower case kstp2235", 'P', "WIN-KSTP2210", "kstp2235", path_of("KSTP2235"), "kstp2235",
       "KSTP2235", layout_c(serial)},
      // The first option, as the first load left it.
      {"before any lookup", 'P', "WIN-KSTP2210", "", "", "KSTP2231", "KSTP2231", layout_c(serial)},
      {"detail window", 'C', "WIN-KSTP2211", "", "", "KSTP2211", "KSTP2211", layout_a(serial)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start_over();
    screen('C', "NUMERO-SERIE", {put(&ScreenData::serial_no, serial)});
    std::vector<recorder::Write> data;
    if (!c.option_program.empty())
      data.push_back(put(&ScreenData::option_program, c.option_program));
    screen(c.event, c.object, data);
    if (!c.path.empty()) script().registry.push_back({"00000", c.path});

    run();

    ASSERT_EQ(calls("UTTASKRG").size(), 2u);
    EXPECT_EQ(calls("UTTASKRG")[0]->args[2].in, c.target_id);
    ASSERT_EQ(calls(c.module).size(), 1u);
    EXPECT_EQ(received_area(c.module), child_area(original_area_, path_of(c.module), c.params));
  }
}

// A refusal launches nothing, sets STATUS-CODE back to "00000" and leaves
// SERIAL-NO, SCREEN-CONTROL and CHILD-AREA alone: a later first load still
// finds the caller's serial number there.
TEST_F(Launch, RegistryRefusal) {
  const std::string callers = "SN-DO-CHAMADOR1";
  const std::string on_screen = "SN-DA-TELA-0001";
  const struct {
    char event;
    std::string object;
    std::string target;
  } cases[] = {{'C', "WIN-KSTP2211", "KSTP2211"}, {'P', "WIN-KSTP2210", "KSTP2231"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object);
    start_over();
    caller_hands_over(callers);
    script().registry.push_back({"00099", "PGMS\\KST\\DEIXADO.DLL"});
    screen(c.event, c.object, {put(&ScreenData::serial_no, on_screen)});
    screen('R', "PRINCIPAL", {put(&ScreenData::serial_no, "SN-DA-TELA-0002")});

    run();

    EXPECT_EQ(
        after_event(1),
        (Lines{"load UTTASKRG", task_asked(c.target, "PGMS\\KST\\DEIXADO.DLL", "00000", "00099")}));
    EXPECT_EQ(control_at(2), left);
    EXPECT_EQ(data_at(2).status_code.view(), "00000");
    EXPECT_EQ(data_at(2).serial_no.view(), on_screen);
    ASSERT_EQ(calls("KSTV2210").size(), 2u);
    EXPECT_EQ(calls("KSTV2210")[1]->args[1].in, callers);
  }
}

// Launches through each path, with no call made: the front-end goes on as
// after a launch.
void Launch::expect_skipped(const std::vector<std::string>& paths, const Lines& then) {
  const struct {
    char event;
    std::string object;
    std::string target;
  } launches[] = {{'C', "WIN-KSTP2211", "KSTP2211"}, {'P', "WIN-KSTP2210", "KSTP2231"}};
  for (const std::string& path : paths) {
    for (const auto& l : launches) {
      SCOPED_TRACE(l.object + " through \"" + path + "\"");
      start_over();
      script().registry.push_back({"00000", path});
      screen(l.event, l.object, {put(&ScreenData::serial_no, serial)});

      run();

      Lines expected{"load UTTASKRG", task_asked(l.target, path)};
      expected.insert(expected.end(), then.begin(), then.end());
      EXPECT_EQ(after_event(1), expected);
      EXPECT_EQ(control_at(2), continued(left));
      EXPECT_EQ(data_at(2).serial_no.view(), serial);
      EXPECT_EQ(data_at(2).status_code.view(), "00000");
    }
  }
}

// A path that names no module, or that the run-time refuses as unsafe (one
// of them would name a real module if it were followed).
TEST_F(Launch, PathThatResolvesToNoModule) {
  expect_skipped({"PGMS\\KST\\KSTP9999.DLL", "", "..\\test-modules\\PGMS\\KST\\KSTP2239.DLL",
                  "PGMS/KST/KSTP2239.DLL", "PGMS\\KST\\ KSTP2239.DLL"});
}

// A registry answer naming a module with another parameter list, which
// would write its own fields through CHILD-AREA and the two words (SCRRUN
// takes three parameters too, of other widths), or naming the front-end
// itself, which is running and would start again on its own storage.
TEST_F(Launch, PathToAModuleThatCannotTakeTheLaunch) {
  expect_skipped({"PGMS\\UTNOTICE.DLL", "PGMS\\KST\\KSTV2210.DLL", "PGMS\\KST\\KSTP2210.DLL"});
  // The unload that follows every launch releases the screen-set manager,
  // which is not running then; its next call loads it afresh.
  expect_skipped({"SCRRUN"}, {"load SCRRUN"});
}

// The detail window leaves another number in its area: it becomes SERIAL-NO
// unvalidated, and a later first load validates it from CHILD-AREA.
TEST_F(Launch, DetailWindowHandsBackASerialNumber) {
  const std::string handed_back = "SN-NOVO-0000042";
  caller_hands_over(serial);
  write("KSTP2211", 1, 216, handed_back);
  screen('C', "WIN-KSTP2211");
  screen('R', "PRINCIPAL");

  run();

  EXPECT_EQ(after_event(1), (Lines{"load UTTASKRG", task_go_ahead("KSTP2211"), "load KSTP2211",
                                   launched("KSTP2211")}));
  const ScreenData after = data_at(2);
  EXPECT_EQ(after.serial_no.view(), handed_back);
  EXPECT_EQ(after.sn_detail_3.view(), details[2]);
  ASSERT_EQ(calls("KSTV2210").size(), 2u);
  EXPECT_EQ(calls("KSTV2210")[1]->args[1].in, handed_back);
}

// Whatever a query module writes into its area stays there: nothing of it
// reaches the window, and the next launch builds its area afresh.
TEST_F(Launch, QueryModuleThatChangesItsAreaChangesNothing) {
  write("KSTP2239", 1, 0, std::string(415, 'Q'));
  screen('C', "NUMERO-SERIE", {put(&ScreenData::serial_no, serial)});
  screen('C', "OPCAO-CONSULTA", {put(&ScreenData::option_text, status_text)});
  screen('P', "WIN-KSTP2210");
  screen('P', "WIN-KSTP2210");

  run();

  ASSERT_EQ(calls("KSTP2239").size(), 2u);
  EXPECT_EQ(data_bytes_at(4), calls("SCRRUN")[2]->args[1].out);
  EXPECT_EQ(received_area("KSTP2239", 1),
            child_area(original_area_, path_of("KSTP2239"), layout_c(serial)));
  EXPECT_EQ(std::string(app::bytes_of(area_)), caller_area_but_new_set());
}

// The query is refused when the option's level is below the caller's, before
// the registry is asked; a level that passes leaves the launch as it was,
// the registry receiving whatever STATUS-CODE holds. The detail window has
// no level.
TEST_F(Launch, QueryAppliesTheLevelTestBeforeTheRegistry) {
  const Lines query = {"load UTTASKRG", task_go_ahead("KSTP2231"), "load KSTP2231",
                       launched("KSTP2231")};
  const struct {
    char level;
    std::string status_before;
    std::string object;
    Lines expected;
    std::string status_after;
  } cases[] = {
      {'A', "00000", "WIN-KSTP2210", {"load UTNOTICE", notice("00255")}, "00255"},
      {'\xE9', "00000", "WIN-KSTP2210", {"load UTNOTICE", notice("00255")}, "00255"},
      {'A', "00417", "WIN-KSTP2210", {"load UTNOTICE", notice("00255")}, "00255"},
      {'9', "00000", "WIN-KSTP2210", query, "00000"},
      {' ', "00000", "WIN-KSTP2210", query, "00000"},
      {'9',
       "00417",
       "WIN-KSTP2210",
       {"load UTTASKRG", task_go_ahead("KSTP2231", "00417"), "load KSTP2231", launched("KSTP2231")},
       "00000"},
      {'A',
       "00000",
       "WIN-KSTP2211",
       {"load UTTASKRG", task_go_ahead("KSTP2211"), "load KSTP2211", launched("KSTP2211")},
       "00000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("CA-LEVEL ") + c.level + ", status " + c.status_before + ", " +
                 c.object);
    start_over();
    area_.ca_level.bytes[0] = c.level;
    screen(c.object == "WIN-KSTP2210" ? 'P' : 'C', c.object,
           {put(&ScreenData::status_code, c.status_before)});

    run();

    EXPECT_EQ(after_event(1), c.expected);
    EXPECT_EQ(data_at(2).status_code.view(), c.status_after);
  }
}

}  // namespace
}  // namespace frontend_test
