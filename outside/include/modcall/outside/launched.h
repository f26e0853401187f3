// The launched modules: the detail window KSTP2211 and the query modules
// KSTP2231 to KSTP2239, reached through the path the task registry returns,
// resolved on every call and unloaded right after it. Each receives
// CHILD-AREA, a copy of its caller's area whose CA-PARAMS carry one of three
// layouts, chosen by the module's identifier.
#pragma once

#include <cstddef>
#include <string_view>

#include "modcall/common_area.h"
#include "modcall/field.h"
#include "modcall/module_call.h"

namespace outside {

// CHILD-AREA, CTX-WORD-1, CTX-WORD-2.
using Launched = modcall::PathModule<app::CommonArea, app::CtxWord, app::CtxWord>;

inline constexpr std::string_view detail_window_id = "KSTP2211";

enum class Layout { a, b, c };

// The layout a query module receives: A for KSTP2233, B for KSTP2235, C for
// every other identifier, the detail window's included; all 8 bytes compared,
// case included. The detail window gets A from the handler that opens it.
[[nodiscard]] constexpr Layout layout_for(std::string_view id) noexcept {
  if (id == "KSTP2233") return Layout::a;
  if (id == "KSTP2235") return Layout::b;
  return Layout::c;
}

// The 200 bytes of CA-PARAMS in each layout; rest_* stays spaces.
struct LayoutA {
  app::Chars<1> ca_param_flag;  // "1"
  app::Chars<15> serial_no;
  app::Chars<184> rest_231;
};
struct LayoutB {
  app::Chars<1> ca_param_flag;  // "1"
  app::Chars<1> sn_detail_8;
  app::Digits<5> sn_detail_9;
  app::Chars<193> rest_222;
};
struct LayoutC {
  app::Chars<1> ca_param_flag;  // a space: layout C carries no flag
  app::Chars<15> serial_no;
  app::Digits<8> sn_detail_1;
  app::Digits<8> sn_detail_2;
  app::Chars<16> sn_detail_3;
  app::Chars<55> sn_detail_4;
  app::Chars<4> sn_detail_7;
  app::Chars<93> rest_322;
};

// Offsets within COMMON-AREA.
template <class Params>
constexpr std::size_t area_offset(std::size_t params_offset) {
  static_assert(sizeof(Params) == app::ca_params_width && app::Record<Params>);
  return app::ca_params_offset + params_offset;
}
static_assert(area_offset<LayoutA>(offsetof(LayoutA, serial_no)) == 216);
static_assert(area_offset<LayoutB>(offsetof(LayoutB, sn_detail_8)) == 216);
static_assert(area_offset<LayoutB>(offsetof(LayoutB, sn_detail_9)) == 217);
static_assert(area_offset<LayoutC>(offsetof(LayoutC, serial_no)) == 216);
static_assert(area_offset<LayoutC>(offsetof(LayoutC, sn_detail_1)) == 231);
static_assert(area_offset<LayoutC>(offsetof(LayoutC, sn_detail_2)) == 239);
static_assert(area_offset<LayoutC>(offsetof(LayoutC, sn_detail_3)) == 247);
static_assert(area_offset<LayoutC>(offsetof(LayoutC, sn_detail_4)) == 263);
static_assert(area_offset<LayoutC>(offsetof(LayoutC, sn_detail_7)) == 318);
static_assert(offsetof(app::CommonArea, ca_param_flag) == app::ca_params_offset);

// CA-PARAMS of an area seen in one layout, in place: the fields are the
// area's own bytes, as a module sees the fields its caller passes.
template <class Params>
[[nodiscard]] Params& params(app::CommonArea& area) noexcept {
  static_assert(area_offset<Params>(0) == app::ca_params_offset);
  return *reinterpret_cast<Params*>(&area.ca_param_flag);
}
template <class Params>
[[nodiscard]] const Params& params(const app::CommonArea& area) noexcept {
  static_assert(area_offset<Params>(0) == app::ca_params_offset);
  return *reinterpret_cast<const Params*>(&area.ca_param_flag);
}

}  // namespace outside
