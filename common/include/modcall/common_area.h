// The 415-byte area the application hands to a module it starts, and that a
// module hands on, as a copy, to the modules it starts in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "modcall/field.h"

namespace app {

struct CommonArea {
  Chars<40> ca_program_path;  // path of the receiving module
  Chars<2> ca_ctx_1;          // context, passed on by reference
  Chars<8> ca_ctx_2;
  Chars<15> ca_ctx_3;
  Chars<15> ca_ctx_4;
  Chars<1> ca_level;  // the caller's level
  Chars<12> unnamed_81;
  Chars<1> ca_flag_a;
  Chars<1> ca_new_set;  // "S": start the screen set anew
  Chars<120> unnamed_95;
  Chars<1> ca_param_flag;    // "1" when the parameters carry a flag
  Chars<199> ca_param_data;  // layout belongs to the receiver
};

static_assert(sizeof(CommonArea) == 415);
static_assert(offsetof(CommonArea, ca_ctx_1) == 40);
static_assert(offsetof(CommonArea, ca_ctx_2) == 42);
static_assert(offsetof(CommonArea, ca_ctx_3) == 50);
static_assert(offsetof(CommonArea, ca_ctx_4) == 65);
static_assert(offsetof(CommonArea, ca_level) == 80);
static_assert(offsetof(CommonArea, unnamed_81) == 81);
static_assert(offsetof(CommonArea, ca_flag_a) == 93);
static_assert(offsetof(CommonArea, ca_new_set) == 94);
static_assert(offsetof(CommonArea, unnamed_95) == 95);
static_assert(offsetof(CommonArea, ca_param_flag) == 215);
static_assert(offsetof(CommonArea, ca_param_data) == 216);
static_assert(Record<CommonArea>);

// CA-NEW-SET: "S" asks the receiver to start its screen set anew; the
// front-end leaves "N" once it has done so.
inline constexpr std::string_view new_screen_set = "S";
inline constexpr std::string_view screen_set_taken = "N";
// CA-FLAG-A in every area a module builds for a module it starts.
inline constexpr std::string_view flag_a_started = "N";
// CA-PARAM-FLAG: "1" when CA-PARAM-DATA carries parameters.
inline constexpr std::string_view params_given = "1";

// CA-PARAMS: the flag and the data together.
inline constexpr std::size_t ca_params_offset = 215;
inline constexpr std::size_t ca_params_width = 200;

// The two context words that follow the area in every call carrying context.
using CtxWord = Word32;

// STATUS-CODE: the outcome channel between modules. Each module interface
// names the codes it writes; "00000" alone means no error.
using StatusCode = Digits<5>;
inline constexpr std::uint64_t status_ok = 0;

}  // namespace app
