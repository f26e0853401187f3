// What every front-end test starts from: every module unloaded, the run-time
// pointed at the test module roots, an empty record and script, and a caller
// with a COMMON-AREA and two context words of its own, every byte of them
// recognisable.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "harness/recorder.h"
#include "modcall/common_area.h"
#include "modcall/field.h"
#include "modcall/module_call.h"
#include "modcall/outside/screen_control.h"
#include "modcall/outside/screen_data.h"

namespace frontend_test {

using Lines = std::vector<std::string>;

// The module roots of a test: the stand-ins in front of the production
// tree, which gives the front-end itself and the real catalogue.
inline constexpr std::string_view test_tree = APP_TEST_MODULE_TREE ":" APP_MODULE_TREE;
// Every outside module a stand-in, the catalogue included.
inline constexpr std::string_view standin_catalogue_tree =
    FRONTEND_STANDIN_CATALOGUE_TREE ":" APP_TEST_MODULE_TREE ":" APP_MODULE_TREE;

// Windows-1252 bytes for a UTF-8 text.
std::string cp1252(std::string_view utf8);
std::string pad(std::string_view text, std::size_t width);

// A write into a SCREEN-DATA field, padded with spaces to its width.
template <class F>
recorder::Write put(F outside::ScreenData::*field, std::string_view bytes) {
  static const outside::ScreenData probe{};
  const auto offset = static_cast<std::size_t>(reinterpret_cast<const char*>(&(probe.*field)) -
                                               reinterpret_cast<const char*>(&probe));
  return {offset, pad(bytes, F::width)};
}

// The caller's context as the record shows it.
inline const std::string ctx_tail = R"("C1", "CONTEXT2", "TERCEIRO-CTX-03", #1001, #-2002)";
inline const std::string ctx_4 = R"("QUARTO-CTX-0004")";
inline const std::string ctx_3 = R"("TERCEIRO-CTX-03")";
inline const std::string words = "#1001, #-2002";

inline const std::string get_date =
    "UTGETDAT(\"\"+21, " + ctx_tail + ") -> 1:\"07/10/2003 10:30:00.0\"";
inline const std::string busy_show = R"(UTBUSY("S", "2286"))";
inline const std::string busy_hide = R"(UTBUSY("N", "2286"))";
inline const std::string release =
    R"(RLSK0417("1", )" + ctx_4 + R"(, "KSTP2210", ""+8, ""+80, )" + ctx_3 + ", " + words + ")";
// The registry's "E" call: STATUS-CODE, and TARGET-ID and TARGET-PATH as
// rendered by the record.
std::string task_end(std::string_view status, std::string_view target = R"(""+8)",
                     std::string_view path = R"(""+40)");
// The registry's "I" call for a target, with the path and status it left.
std::string task_asked(std::string_view target, std::string_view path,
                       std::string_view status_in = "00000", std::string_view status_out = "00000");
// The same with the stand-in's own go-ahead: "PGMS\KST\" + target + ".DLL".
std::string task_go_ahead(std::string_view target, std::string_view status_in = "00000");
std::string path_of(std::string_view id);
// A launched module's call.
std::string launched(std::string_view id);
// The validator's call on a serial number with the detail fields at their
// start values, answered with the fixture's details and a status.
std::string first_validation(std::string_view serial_no, std::string_view status);

// UTNOTICE for a status, with MSG-TEXT as it held on the way in.
std::string notice(std::string_view status, std::string_view text_in = R"(""+62)");

// The nine options as the catalogue hands them out: 99 lines of 56 bytes.
std::string option_list();

// SCREEN-CONTROL as the front-end leaves it when it continues the screen
// set: `left` with SC-ACTION "C" and its own set name.
std::string continued(std::string left);
// SCREEN-CONTROL for a new screen set; byte 5 is whatever was there.
std::string fresh_screen_set(char byte_5);

// CHILD-AREA for a launch from the caller's area as it is now.
std::string child_area(const app::CommonArea& caller, std::string_view path,
                       std::string_view params);
std::string layout_a(std::string_view serial_no);
std::string layout_b();
std::string layout_c(std::string_view serial_no);

// SCREEN-DATA as the first SCRRUN call of an entry receives it after the
// real catalogue's first load, nothing validated.
std::string window_after_start_up(char param_flag);

class FrontEnd : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Every module unloaded, then the run-time pointed at other roots.
  void use_tree(std::string_view tree);

  // One entry of the front-end, called by name as the application calls it.
  modcall::ReturnCode run();
  // The same, seeing the 32-bit value the entry gives back.
  int run_raw();

  recorder::Script& script() { return recorder::script(); }
  void screen(char event, std::string_view object, std::vector<recorder::Write> data = {});
  void write(std::string_view module, std::size_t arg, std::size_t offset, std::string_view bytes);
  // The validator's answer, its ten details as the test fixture has them.
  void validator_answers(std::string_view status);
  // The catalogue stand-in hands out the nine options, the first one
  // KSTP2231 with level "9", on every call.
  void catalogue_offers_options();

  static Lines lines() { return recorder::lines(); }
  // The same without the loads.
  static Lines calls_in_order();
  // The calls that followed the n-th SCRRUN call (from 1), up to the next.
  static Lines after_event(std::size_t n);
  static std::vector<const recorder::Entry*> calls(std::string_view module);
  // SCREEN-DATA and SCREEN-CONTROL as the n-th SCRRUN call received them.
  static outside::ScreenData data_at(std::size_t n);
  static std::string data_bytes_at(std::size_t n);
  static std::string control_at(std::size_t n);
  static std::size_t screen_calls() { return calls("SCRRUN").size(); }

  app::CommonArea area_;
  app::CtxWord word_1_;
  app::CtxWord word_2_;

 private:
  modcall::CallTableEntry entry_{};
};

// The validator's ten details, in its argument order: 3 to 12.
inline const std::vector<std::string> details = {"12345678",
                                                 "87654321",
                                                 "PRODUTO-XPTO-16C",
                                                 pad("Descri\xE7\xE3o do produto", 55),
                                                 "5",
                                                 "66",
                                                 "D7D7",
                                                 "8",
                                                 "99999",
                                                 pad("DETALHE-DEZ", 20)};
inline const std::string serial = "SN-0000-4711-XY";

}  // namespace frontend_test
