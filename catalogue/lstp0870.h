// The option catalogue LSTP0870 as its callers reach it: the nine query
// options, handed out as a list or found by description.
#pragma once

#include "common/field.h"
#include "common/module_call.h"

namespace catalogue {

using OptionList = app::Chars<5544>;  // 99 lines of 56 bytes

// Function codes.
inline constexpr char rebuild = 'R';
inline constexpr char list = ' ';
inline constexpr char find = 'C';
inline constexpr char find_too = 'D';

// Function code, option number, caller id, option text, program, level,
// count, list, status, then the context tail.
using Lstp0870 = modcall::Module<"PGMS\\LST\\LSTP0870.DLL", app::Chars<1>, app::Digits<2>,
                                 app::Chars<8>, app::Chars<55>, app::Chars<8>, app::Digits<1>,
                                 app::Digits<2>, OptionList, app::Digits<5>, app::Chars<2>,
                                 app::Chars<8>, app::Chars<15>, app::Word32, app::Word32>;

}  // namespace catalogue
