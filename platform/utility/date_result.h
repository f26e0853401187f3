// DATE-RESULT of the start-up service, 21 characters:
//   YYYYMMDD HHMMSS hh +HHMM   (written without the spaces)
// the local date, the local time, hundredths of a second, and the offset of
// local time from UTC, sign first ("2003100714050937-0300").
#pragma once

#include <ctime>

#include "modcall/field.h"

namespace utility {

void format_date_result(const std::tm& local, int hundredths, long utc_offset_seconds,
                        app::Chars<21>& date_result);

// The moment of the call.
void fill_date_result(app::Chars<21>& date_result);

}  // namespace utility
