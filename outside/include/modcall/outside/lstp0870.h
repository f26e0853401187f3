// LSTP0870, the option catalogue, as its callers reach it: the nine query
// options, handed out as a list or found by description. Never unloaded.
#pragma once

#include <cstddef>
#include <string_view>

#include "modcall/common_area.h"
#include "modcall/field.h"
#include "modcall/module_call.h"

namespace outside {

// OPTION-LIST line n (from 1) begins at 56 * (n - 1): a description of 55
// characters and a separator.
inline constexpr std::size_t option_line_width = 56;
inline constexpr std::size_t option_lines = 99;
using OptionList = app::Chars<option_line_width * option_lines>;

// CAT-FUNCTION, OPTION-NUMBER, the caller's id, OPTION-TEXT, OPTION-PROGRAM,
// OPTION-LEVEL, OPTION-COUNT, OPTION-LIST, STATUS-CODE, then the context tail.
struct Lstp0870 : modcall::Module<"PGMS\\LST\\LSTP0870.DLL", app::Chars<1>, app::Digits<2>,
                                  app::Chars<8>, app::Chars<55>, app::Chars<8>, app::Digits<1>,
                                  app::Digits<2>, OptionList, app::StatusCode, app::Chars<2>,
                                  app::Chars<8>, app::Chars<15>, app::CtxWord, app::CtxWord> {
  // CAT-FUNCTION: build the tables again, hand out the list, find by
  // description (either letter).
  static constexpr std::string_view rebuild = "R";
  static constexpr std::string_view list = " ";
  static constexpr std::string_view find = "C";
  static constexpr std::string_view find_too = "D";
};

}  // namespace outside
