// UTTASKRG, the task registry: "I" asks the go-ahead and the path before a
// launch, "E" reports the end. Never unloaded.
#pragma once

#include <cstdint>
#include <string_view>

#include "modcall/common_area.h"
#include "modcall/field.h"
#include "modcall/module_call.h"

namespace outside {

// CALL-FUNCTION, OWN-ID, TARGET-ID, TARGET-PATH, CA-CTX-4, STATUS-CODE,
// CTX-WORD-1, CTX-WORD-2.
struct Uttaskrg
    : modcall::Module<"PGMS\\UTTASKRG.DLL", app::Chars<1>, app::Chars<8>, app::Chars<8>,
                      app::Chars<40>, app::Chars<15>, app::StatusCode, app::CtxWord, app::CtxWord> {
  // CALL-FUNCTION.
  static constexpr std::string_view before_launch = "I";
  static constexpr std::string_view at_end = "E";
  // Its refusals in STATUS-CODE; "00000" is the go-ahead.
  static constexpr std::uint64_t not_launchable = 801;
  static constexpr std::uint64_t unknown_function = 802;
  // Launchable, but its module is missing from the module tree or cannot be loaded.
  static constexpr std::uint64_t not_installed = 803;
};

}  // namespace outside
