// DATE-RESULT of the start-up service.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/utility/date_result.h"

namespace {

TEST(DateResult, DateTimeHundredthsAndOffsetFromUtc) {
  std::tm t{};
  t.tm_year = 2003 - 1900;
  // Months count from 0, so 9 is October and prints as "10".
  t.tm_mon = 9;
  t.tm_mday = 7;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_sec = 9;
  // Offsets are seconds east of UTC: 5 * 3600 + 30 * 60 = 19800 gives "+0530", and zero takes the
  // plus sign.
  const std::pair<long, std::string_view> cases[] = {
      {-3 * 3600, "2003100714050937-0300"},
      {5 * 3600 + 30 * 60, "2003100714050937+0530"},
      {0, "2003100714050937+0000"},
  };
  for (const auto& [offset, expected] : cases) {
    app::Chars<21> result;
    utility::format_date_result(t, 37, offset, result);
    EXPECT_EQ(result.view(), expected);
  }
}

TEST(DateResult, NowFillsAllTwentyOneCharacters) {
  app::Chars<21> result;
  utility::fill_date_result(result);
  const std::string_view v = result.view();
  // The current time varies, so only the shape is checked: date (8), time (6) and hundredths (2)
  // fill places 0 to 15, before the sign.
  EXPECT_TRUE(std::all_of(v.begin(), v.begin() + 16, [](char c) { return c >= '0' && c <= '9'; }))
      << v;
  EXPECT_TRUE(v[16] == '+' || v[16] == '-') << v;
}

}  // namespace
