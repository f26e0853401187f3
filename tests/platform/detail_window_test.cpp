// The detail window KSTP2211, called through the path the registry gives,
// with a script standing in for the user.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "modcall/appscreen/screen.h"
#include "modcall/outside/launched.h"
#include "platform/data/serial_numbers.h"
#include "tests/platform/test_fields.h"

namespace {

app::CommonArea layout_a(std::string_view serial) {
  app::CommonArea area;
  std::memset(&area, '#', sizeof area);
  area.ca_program_path.set("PGMS\\KST\\KSTP2211.DLL");
  area.ca_param_flag.set("1");
  area.ca_param_data.set(serial);
  return area;
}

void open_detail_window(app::CommonArea& area) {
  static modcall::PathCallEntry entry{};
  const auto path = test::chars<40>("PGMS\\KST\\KSTP2211.DLL");
  app::Word32 word_1{}, word_2{};
  outside::Launched::call(path, entry, area, word_1, word_2);
  outside::Launched::unload(path);
}

// Its window is its own screen set's, and SCRRUN's: the module fills the
// set's record and answers its events.
TEST(DetailWindow, HandsBackTheNumberChosenAndNothingElse) {
  const auto script = std::filesystem::path(testing::TempDir()) / "detail-window.script";
  std::ofstream(script) << "choose 2\nselect\nback\n";
  // The list's action, and the word the set gives the key that takes a number.
  const appscreen::ActionSpelling actions[] = {
      {"choose", appscreen::ActionSpelling::Argument::number}, {"select"}};
  const auto loaded = appscreen::use_script(script.string(), actions);
  ASSERT_TRUE(loaded) << loaded.error();
  const auto data = appdata::every_serial();
  ASSERT_TRUE(data && data->size() >= 2) << data.error();

  app::CommonArea area = layout_a("KS22S00650808");
  app::CommonArea expected = area;
  // The stretch opens with the six numbers before the ninth, which it holds.
  std::memcpy(expected.ca_param_data.bytes, (*data)[3].serial_no.bytes, 15);
  open_detail_window(area);
  EXPECT_EQ(app::bytes_of(area), app::bytes_of(expected));

  // Leaving without a pick keeps the number it came with.
  area = layout_a("KS22S00650808");
  expected = area;
  open_detail_window(area);
  EXPECT_EQ(app::bytes_of(area), app::bytes_of(expected));
  EXPECT_FALSE(appscreen::script_error().has_value()) << *appscreen::script_error();
  appscreen::finish();
}

}  // namespace
