// The option list, the lookup, the level check and the validation, with
// their guards on STATUS-CODE.
#include <cstring>

#include "harness/fixture.h"

namespace frontend_test {
namespace {

using outside::ScreenData;
using Handlers = FrontEnd;

// While STATUS-CODE holds a code, the list, the validation and the level
// check do nothing; the lookup still asks the catalogue. The screen set
// leaves the code with the event.
TEST_F(Handlers, GuardedHandlersIdleWhileStatusIsNotZero) {
  const std::string status_text = cp1252("Status do Número de Série");
  const std::string on_screen = "SN-DA-TELA-0001";
  for (const std::string status : {"00330", "00255"}) {
    const struct {
      char event;
      std::string object;
      std::vector<recorder::Write> data;
      Lines expected;
    } cases[] = {
        {'C', "NUMERO-SERIE", {}, {"load UTNOTICE", notice(status)}},
        {'R',
         "WIN-KSTP2210",
         {},
         {"load UTBUSY", busy_show, busy_hide, "load UTNOTICE", notice(status)}},
        // The caller's serial number is not validated again either.
        {'R',
         "PRINCIPAL",
         {},
         {"load UTBUSY", busy_show, busy_hide, "load UTNOTICE", notice(status)}},
        // A level the option does not reach, and still no "00255".
        {'C', "PRIO-MATRICULA", {}, {"load UTNOTICE", notice(status)}},
        {'C',
         "OPCAO-CONSULTA",
         {put(&ScreenData::option_text, status_text)},
         {R"(LSTP0870("D", "00", "KSTP2210", "Status do Número de Série"+30, "KSTP2231", "9", "09", [5544 bytes], ")" +
              status + "\", " + ctx_tail + ")",
          "load UTNOTICE", notice(status)}},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(status + " with event " + c.event + " on " + c.object);
      use_tree(standin_catalogue_tree);
      catalogue_offers_options();
      validator_answers("00000");
      area_.ca_level.set("A");
      area_.ca_param_flag.set("1");
      std::memcpy(area_.ca_param_data.bytes, serial.data(), serial.size());
      std::vector<recorder::Write> data = c.data;
      data.push_back(put(&ScreenData::status_code, status));
      data.push_back(put(&ScreenData::serial_no, on_screen));
      screen(c.event, c.object, data);

      run();

      EXPECT_EQ(after_event(1), c.expected);
      const ScreenData after = data_at(2);
      EXPECT_EQ(after.status_code.view(), status);
      EXPECT_EQ(after.serial_no.view(), on_screen);
      EXPECT_TRUE(after.object_name.equals(c.object));
    }
  }
}

// The option's level digit against the caller's live CA-LEVEL, as unsigned
// bytes: every option has level "9".
TEST_F(Handlers, LevelCheckRefusesACallerLevelAboveTheOptions) {
  const struct {
    char level;
    std::string status_after;
  } cases[] = {{'9', "00000"}, {'0', "00000"}, {' ', "00000"}, {'A', "00255"}, {'\xE9', "00255"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("CA-LEVEL ") + c.level);
    recorder::reset();
    area_.ca_level.bytes[0] = c.level;
    screen('C', "PRIO-MATRICULA");

    run();

    EXPECT_EQ(data_at(2).status_code.view(), c.status_after);
    EXPECT_EQ(calls("UTNOTICE").size(), c.status_after == "00000" ? 0u : 2u);
  }
}

// The real catalogue: before the first lookup a refresh hands out the list
// again; after it CAT-FUNCTION stays "D" and every refresh becomes a search
// for OPTION-TEXT, which leaves the list as the screen set has it.
TEST_F(Handlers, AfterTheFirstLookupARefreshSearchesInsteadOfListing) {
  const std::string blank_list(5544, ' ');
  const std::string dados = cp1252("Dados Gerais do Número de Série");
  const std::string status = cp1252("Status do Número de Série");
  // The screen set blanks the list each time and leaves a description.
  const auto refresh = [&](std::string_view object, std::string_view text) {
    screen('R', object,
           {put(&ScreenData::option_list, blank_list), put(&ScreenData::option_text, text),
            put(&ScreenData::option_program, "XXXXXXXX")});
  };
  refresh("WIN-KSTP2210", dados);
  screen('C', "OPCAO-CONSULTA", {put(&ScreenData::option_text, status)});
  refresh("WIN-KSTP2210", dados);
  refresh("PRINCIPAL", "Nenhuma destas");

  run();

  const struct {
    char cat_function;
    std::string option_text;
    std::string option_program;
    std::string option_list;
  } after[] = {
      {' ', std::string(55, ' '), "KSTP2231", option_list()},    // listed again
      {'D', pad(status, 55), "KSTP2239", option_list()},         // found
      {'D', pad(dados, 55), "KSTP2233", blank_list},             // found, not listed
      {'D', pad("Nenhuma destas", 55), "XXXXXXXX", blank_list},  // not found
  };
  for (std::size_t i = 0; i < std::size(after); ++i) {
    SCOPED_TRACE("after event " + std::to_string(i + 1));
    const ScreenData d = data_at(i + 2);
    EXPECT_EQ(d.cat_function.bytes[0], after[i].cat_function);
    EXPECT_EQ(d.option_text.view(), after[i].option_text);
    EXPECT_EQ(d.option_program.view(), after[i].option_program);
    EXPECT_EQ(d.option_level.view(), "9");
    EXPECT_EQ(d.option_count.view(), "09");
    EXPECT_EQ(d.option_list.view(), after[i].option_list);
    EXPECT_EQ(d.status_code.view(), "00000");
  }
}

}  // namespace
}  // namespace frontend_test
