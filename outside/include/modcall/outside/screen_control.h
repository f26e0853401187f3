// The control block and the third block of every SCRRUN call.
#pragma once

#include <cstddef>
#include <string_view>

#include "modcall/field.h"

namespace outside {

// SCREEN-CONTROL: tells SCRRUN which screen set to start ("S") or continue
// ("C"). Fields other than SC-ACTION and SC-SET-NAME are named by offset;
// the front-end only writes their values for a new screen set.
struct ScreenControl {
  app::BigEndian<4> bin_0;
  app::BigEndian<1> bin_4;
  app::Chars<1> byte_5;  // never written by the front-end
  app::BigEndian<4> bin_6;
  app::BigEndian<4> bin_10;
  app::BigEndian<4> bin_14;
  app::BigEndian<2> bin_18;
  app::Chars<32> chars_20;
  app::Chars<32> chars_52;
  app::BigEndian<2> bin_84;
  app::BigEndian<4> bin_86;
  app::Chars<2> chars_90;
  app::Chars<4> chars_92;
  app::Chars<1> sc_action;
  app::BigEndian<3> bin_97;
  app::Chars<32> chars_100;
  app::BigEndian<1> bin_132;
  app::BigEndian<1> bin_133;
  app::Chars<4> chars_134;
  app::Chars<4> chars_138;
  app::BigEndian<2> bin_142;
  app::Chars<256> sc_set_name;
};

static_assert(sizeof(ScreenControl) == 400);
static_assert(offsetof(ScreenControl, bin_4) == 4);
static_assert(offsetof(ScreenControl, byte_5) == 5);
static_assert(offsetof(ScreenControl, bin_6) == 6);
static_assert(offsetof(ScreenControl, bin_10) == 10);
static_assert(offsetof(ScreenControl, bin_14) == 14);
static_assert(offsetof(ScreenControl, bin_18) == 18);
static_assert(offsetof(ScreenControl, chars_20) == 20);
static_assert(offsetof(ScreenControl, chars_52) == 52);
static_assert(offsetof(ScreenControl, bin_84) == 84);
static_assert(offsetof(ScreenControl, bin_86) == 86);
static_assert(offsetof(ScreenControl, chars_90) == 90);
static_assert(offsetof(ScreenControl, chars_92) == 92);
static_assert(offsetof(ScreenControl, sc_action) == 96);
static_assert(offsetof(ScreenControl, bin_97) == 97);
static_assert(offsetof(ScreenControl, chars_100) == 100);
static_assert(offsetof(ScreenControl, bin_132) == 132);
static_assert(offsetof(ScreenControl, bin_133) == 133);
static_assert(offsetof(ScreenControl, chars_134) == 134);
static_assert(offsetof(ScreenControl, chars_138) == 138);
static_assert(offsetof(ScreenControl, bin_142) == 142);
static_assert(offsetof(ScreenControl, sc_set_name) == 144);
static_assert(app::Record<ScreenControl>);

// SC-ACTION: start the named screen set afresh, or continue it.
inline constexpr std::string_view start_set = "S";
inline constexpr std::string_view continue_set = "C";

// SCREEN-EXTRA: passed to SCRRUN, never looked at.
using ScreenExtra = app::Chars<54>;

}  // namespace outside
