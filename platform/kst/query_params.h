// CA-PARAMS as the launched modules receive them: the layout follows from
// the module's identifier, by the rule the front-end builds them with.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "common/common_area.h"
#include "common/field.h"

namespace kst {

using app::Chars;
using app::Digits;

enum class Layout { a, b, c };

// A for the detail window and KSTP2233, B for KSTP2235, C for every other
// identifier; all 8 bytes compared, case included.
constexpr Layout layout_for(std::string_view id) {
  if (id == "KSTP2211" || id == "KSTP2233") return Layout::a;
  if (id == "KSTP2235") return Layout::b;
  return Layout::c;
}

// The 200 bytes of CA-PARAMS in each layout; rest_* is spaces as sent.
struct LayoutA {
  Chars<1> ca_param_flag;  // "1"
  Chars<15> serial_no;
  Chars<184> rest_231;
};
struct LayoutB {
  Chars<1> ca_param_flag;  // "1"
  Chars<1> sn_detail_8;
  Digits<5> sn_detail_9;
  Chars<193> rest_222;
};
struct LayoutC {
  Chars<1> ca_param_flag;  // a space
  Chars<15> serial_no;
  Digits<8> sn_detail_1;
  Digits<8> sn_detail_2;
  Chars<16> sn_detail_3;
  Chars<55> sn_detail_4;
  Chars<4> sn_detail_7;
  Chars<93> rest_322;
};

// Offsets within COMMON-AREA, as the launcher writes them.
constexpr std::size_t area_offset(std::size_t params_offset) {
  return app::ca_params_offset + params_offset;
}
static_assert(sizeof(LayoutA) == app::ca_params_width);
static_assert(sizeof(LayoutB) == app::ca_params_width);
static_assert(sizeof(LayoutC) == app::ca_params_width);
static_assert(area_offset(offsetof(LayoutA, serial_no)) == 216);
static_assert(area_offset(offsetof(LayoutB, sn_detail_8)) == 216);
static_assert(area_offset(offsetof(LayoutB, sn_detail_9)) == 217);
static_assert(area_offset(offsetof(LayoutC, serial_no)) == 216);
static_assert(area_offset(offsetof(LayoutC, sn_detail_1)) == 231);
static_assert(area_offset(offsetof(LayoutC, sn_detail_2)) == 239);
static_assert(area_offset(offsetof(LayoutC, sn_detail_3)) == 247);
static_assert(area_offset(offsetof(LayoutC, sn_detail_4)) == 263);
static_assert(area_offset(offsetof(LayoutC, sn_detail_7)) == 318);

// CA-PARAMS of an area read in one layout.
template <class Params>
[[nodiscard]] Params params_as(const app::CommonArea& area) {
  static_assert(sizeof(Params) == app::ca_params_width && app::Record<Params>);
  Params p;
  std::memcpy(&p, reinterpret_cast<const unsigned char*>(&area) + app::ca_params_offset, sizeof p);
  return p;
}

}  // namespace kst
