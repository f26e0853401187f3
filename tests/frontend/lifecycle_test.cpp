// One entry from start-up to shutdown, and what two entries in one load of
// the module share.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "harness/fixture.h"

namespace frontend_test {
namespace {

using Lifecycle = FrontEnd;

// The caller's serial number handed over at start-up: CA-PARAM-FLAG "1" and
// the number in the first 15 characters of CA-PARAM-DATA.
void hand_over(app::CommonArea& area, char flag, std::string_view serial_no) {
  area.ca_param_flag.bytes[0] = flag;
  std::memcpy(area.ca_param_data.bytes, serial_no.data(), serial_no.size());
}

TEST_F(Lifecycle, WholeEntryCallsInOrder) {
  screen('H', "PRINCIPAL", {put(&outside::ScreenData::help_arg, "AJUDA")});
  screen('C', "SOBRE");

  EXPECT_EQ(run(), 0);

  EXPECT_EQ(lines(), (Lines{
                         "load UTGETDAT",
                         get_date,
                         "load UTBUSY",
                         busy_show,
                         busy_hide,
                         "load SCRRUN",
                         R"(SCRRUN([400 bytes], [5930 bytes], ""+54) {H PRINCIPAL})",
                         "load UTMANUAL",
                         R"(UTMANUAL("2286", "AJUDA"+57))",
                         R"(SCRRUN([400 bytes], [5930 bytes], ""+54) {C SOBRE})",
                         "load UTABOUT",
                         R"(UTABOUT("01.00", "07/10/03", "KSTP2210"))",
                         R"(SCRRUN([400 bytes], [5930 bytes], ""+54) {out of script: F})",
                         "load UTTASKRG",
                         task_end("00000"),
                         "load RLSK0417",
                         release,
                     }));
  EXPECT_EQ(data_bytes_at(1), window_after_start_up(' '));
}

// SCRRUN leaves a byte pattern over the whole control block at every return;
// each entry's first SCRRUN call shows what start-up made of it.
TEST_F(Lifecycle, NewScreenSetOnlyOnRequest) {
  const std::string left_by_scrrun(400, '\xAB');
  struct Case {
    char new_set;
    std::string first_control;
    char new_set_after;
  };
  const Case cases[] = {
      // First entry after the load: spaces but the set name and "C".
      {'N', continued(std::string(400, ' ')), 'N'},
      {'s', continued(left_by_scrrun), 's'},
      // Every field written but byte 5, which keeps SCRRUN's byte.
      {'S', fresh_screen_set('\xAB'), 'N'},
      {' ', continued(left_by_scrrun), ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("CA-NEW-SET ") + c.new_set);
    recorder::reset();
    write("SCRRUN", 1, 0, left_by_scrrun);
    area_.ca_new_set.bytes[0] = c.new_set;

    run();

    EXPECT_EQ(control_at(1), c.first_control);
    EXPECT_EQ(area_.ca_new_set.bytes[0], c.new_set_after);
  }
}

// No options from the catalogue, or the caller's serial number refused by
// the validator: a message box, no window, and shutdown.
TEST_F(Lifecycle, FailedStartUpShowsAMessageBoxAndNoWindow) {
  struct Case {
    std::string_view tree;
    std::string status;
    Lines refresh_work;  // between the busy indicator's show and hide
  };
  const Case cases[] = {
      // The validator is not called although a number was handed over.
      {standin_catalogue_tree,
       "00330",
       {"load LSTP0870",
        R"(LSTP0870(""+1, "00", "KSTP2210", ""+55, ""+8, "0", "00", [5544 bytes], "00000", )" +
            ctx_tail + ")"}},
      {test_tree, "00417", {"load KSTV2210", first_validation(serial, "00417")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    use_tree(c.tree);
    validator_answers(c.status);
    script().return_codes["RLSK0417"] = 7;
    hand_over(area_, '1', serial);
    area_.ca_new_set.set("S");

    EXPECT_EQ(run(), 7);

    Lines expected = {"load UTGETDAT", get_date, "load UTBUSY", busy_show};
    expected.insert(expected.end(), c.refresh_work.begin(), c.refresh_work.end());
    const std::string text = R"("MENSAGEM )" + c.status + R"("+48)";
    expected.insert(expected.end(), {
                                        busy_hide,
                                        "load UTNOTICE",
                                        "UTNOTICE(\"" + c.status + "\", \"\"+62) -> 2:" + text,
                                        "load UTPOPUP",
                                        "UTPOPUP(" + text + ")",
                                        "load UTTASKRG",
                                        task_end(c.status),
                                        "load RLSK0417",
                                        release + " rc=7",
                                    });
    EXPECT_EQ(lines(), expected);
    EXPECT_EQ(area_.ca_new_set.bytes[0], 'S');
  }
}

TEST_F(Lifecycle, CallersSerialNumberValidatedOnlyWithFlagOne) {
  for (const char flag : {'1', ' ', '2'}) {
    SCOPED_TRACE(std::string("CA-PARAM-FLAG ") + flag);
    recorder::reset();
    validator_answers("00000");
    hand_over(area_, flag, serial);

    run();

    const outside::ScreenData window = data_at(1);
    if (flag == '1') {
      const Lines all = lines();
      const Lines::const_iterator shown = std::find(all.begin(), all.end(), busy_show);
      ASSERT_GE(all.end() - shown, 4);
      EXPECT_EQ(Lines(shown, shown + 4),
                (Lines{busy_show, "load KSTV2210", first_validation(serial, "00000"), busy_hide}));
      EXPECT_EQ(window.serial_no.view(), serial);
      EXPECT_TRUE(window.object_name.equals("NUMERO-SERIE"));
      EXPECT_EQ(window.sn_detail_4.view(), details[3]);
    } else {
      EXPECT_TRUE(calls("KSTV2210").empty());
      EXPECT_EQ(data_bytes_at(1), window_after_start_up(flag));
    }
  }
}

// Bits above the low 16 are dropped, and the value is widened with zeros.
TEST_F(Lifecycle, EntryGivesBackWhatTheLockReleaseGaveBack) {
  const struct {
    std::int32_t released;
    int returned;
  } cases[] = {{0, 0}, {0x1234, 0x1234}, {0x0001ABCD, 0xABCD}, {-1, 65535}, {0x7FFF0000, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.released);
    recorder::reset();
    for (const char* other : {"UTGETDAT", "UTBUSY", "SCRRUN", "UTTASKRG"})
      script().return_codes[other] = 0x7777;
    script().return_codes["RLSK0417"] = c.released;

    EXPECT_EQ(run_raw(), c.returned);
  }
}

// The registry's "E" call passes what the last launch attempt left, and the
// status as the dialogue left it.
TEST_F(Lifecycle, ShutdownReportsTheLastLaunchAttempt) {
  struct Case {
    const char* what;
    char event;
    std::string_view object;
    std::vector<recorder::RegistryAnswer> answers;
    std::vector<recorder::Write> data;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing launched", 'X', "OUTRO", {}, {}, task_end("00000")},
      {"detail window",
       'C',
       "WIN-KSTP2211",
       {},
       {},
       task_end("00000", R"("KSTP2211")", R"("PGMS\KST\KSTP2211.DLL"+19)")},
      {"query refused",
       'P',
       "WIN-KSTP2210",
       {{"00099", "PGMS\\KST\\DEIXADO.DLL"}},
       {},
       task_end("00000", R"("KSTP2231")", R"("PGMS\KST\DEIXADO.DLL"+20)")},
      {"status left by the screen set",
       'X',
       "OUTRO",
       {},
       {put(&outside::ScreenData::status_code, "00417")},
       task_end("00417")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder::reset();
    screen(c.event, c.object, c.data);
    script().registry.assign(c.answers.begin(), c.answers.end());

    run();

    const Lines all = calls_in_order();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(Lines(all.end() - 2, all.end()), (Lines{c.expected, release}));
  }
}

// A second entry starts from a blank window whatever the first left, finds
// the modules it did not unload still loaded, and meets the validator and
// the busy indicator afresh.
TEST_F(Lifecycle, SecondEntryStartsAfresh) {
  validator_answers("00000");
  screen('C', "NUMERO-SERIE", {put(&outside::ScreenData::serial_no, serial)});
  screen('C', "OPCAO-CONSULTA",
         {put(&outside::ScreenData::option_text, cp1252("Status do Número de Série"))});
  screen('C', "WIN-KSTP2211");
  // The screen set leaves a byte in every position of the data block.
  screen('X', "OUTRO", {{0, std::string(sizeof(outside::ScreenData), 'Z')}});
  run();
  ASSERT_EQ(calls("KSTP2211").size(), 1u);

  recorder::reset();
  validator_answers("00000");
  screen('C', "NUMERO-SERIE", {put(&outside::ScreenData::serial_no, serial)});
  run();

  EXPECT_EQ(lines(), (Lines{
                         get_date,
                         "load UTBUSY",
                         busy_show,
                         busy_hide,
                         R"(SCRRUN([400 bytes], [5930 bytes], ""+54) {C NUMERO-SERIE})",
                         "load KSTV2210",
                         first_validation(serial, "00000"),
                         R"(SCRRUN([400 bytes], [5930 bytes], ""+54) {out of script: F})",
                         task_end("00000"),
                         release,
                     }));
  EXPECT_EQ(data_bytes_at(1), window_after_start_up(' '));
}

// OPTION-NUMBER is not in the data block: the recording catalogue shows it.
TEST_F(Lifecycle, SecondEntryStartsWithOptionNumberZero) {
  use_tree(standin_catalogue_tree);
  catalogue_offers_options();
  write("LSTP0870", 2, 0, "07");
  run();
  recorder::reset();
  catalogue_offers_options();

  run();

  ASSERT_EQ(calls("LSTP0870").size(), 1u);
  EXPECT_EQ(calls("LSTP0870")[0]->args[1].in, "00");
}

// Every context argument is the caller's own field: a callee that writes it
// writes into the caller's COMMON-AREA or context word.
TEST_F(Lifecycle, ContextArgumentsReferToTheCallersArea) {
  enum Place : std::size_t { ctx_1 = 40, ctx_2 = 42, ctx_3 = 50, ctx_4 = 65, word_1, word_2 };
  const struct {
    const char* module;
    std::size_t arg;
    Place place;
  } cases[] = {
      {"UTGETDAT", 2, ctx_1},  {"UTGETDAT", 3, ctx_2},   {"UTGETDAT", 4, ctx_3},
      {"UTGETDAT", 5, word_1}, {"UTGETDAT", 6, word_2},  {"UTTASKRG", 5, ctx_4},
      {"UTTASKRG", 7, word_1}, {"UTTASKRG", 8, word_2},  {"RLSK0417", 2, ctx_4},
      {"RLSK0417", 6, ctx_3},  {"RLSK0417", 7, word_1},  {"RLSK0417", 8, word_2},
      {"UTCTXHLP", 4, ctx_4},  {"UTCTXHLP", 5, ctx_3},   {"UTCTXHLP", 6, word_1},
      {"UTCTXHLP", 7, word_2}, {"KSTV2210", 15, ctx_1},  {"KSTV2210", 16, ctx_2},
      {"KSTV2210", 17, ctx_3}, {"KSTV2210", 18, word_1}, {"KSTV2210", 19, word_2},
  };
  const app::CommonArea original = area_;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.module) + " argument " + std::to_string(c.arg));
    recorder::reset();
    area_ = original;
    area_.ca_new_set.set("N");
    word_1_.set(1001);
    word_2_.set(-2002);
    screen('A', "NUMERO-SERIE");
    screen('C', "NUMERO-SERIE");
    write(c.module, c.arg, 0, "##");

    run();

    std::string expected_area(app::bytes_of(original));
    expected_area[94] = 'N';
    app::CtxWord expected_1, expected_2;
    expected_1.set(1001);
    expected_2.set(-2002);
    if (c.place == word_1)
      std::memcpy(expected_1.bytes, "##", 2);
    else if (c.place == word_2)
      std::memcpy(expected_2.bytes, "##", 2);
    else
      expected_area.replace(c.place, 2, "##");
    EXPECT_EQ(std::string(app::bytes_of(area_)), expected_area);
    EXPECT_EQ(word_1_.get(), expected_1.get());
    EXPECT_EQ(word_2_.get(), expected_2.get());
  }
}

}  // namespace
}  // namespace frontend_test
