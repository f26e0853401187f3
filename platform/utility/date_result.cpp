/*
 * Turns the clock into one fixed-width string: fill_date_result reads the time once and takes
 * date, hundredths and offset from that reading, and format_date_result lays them out.
 */
#include "platform/utility/date_result.h"

#include <cstdio>
#include <cstdlib>

namespace utility {

void format_date_result(const std::tm& local, int hundredths, long utc_offset_seconds,
                        app::Chars<21>& date_result) {
  // The sign is printed apart, so the magnitude is divided: -10800 seconds gives 180 minutes,
  // printed as -0300.
  const long offset_minutes = std::labs(utc_offset_seconds) / 60;
  char text[96];  // room for any int; a valid time fills exactly 21
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%02d%c%02ld%02ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                hundredths, utc_offset_seconds < 0 ? '-' : '+', offset_minutes / 60,
                offset_minutes % 60);
  date_result.set(text);
}

void fill_date_result(app::Chars<21>& date_result) {
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  // Nanoseconds stay below 1,000,000,000, so the hundredths run from 0 to 99.
  format_date_result(local, static_cast<int>(now.tv_nsec / 10'000'000), local.tm_gmtoff,
                     date_result);
}

}  // namespace utility
