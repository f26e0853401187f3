// KSTP2210, the serial-number query window, as the application calls it:
// one call is one complete use of the window.
#pragma once

#include <cstdint>

#include "modcall/common_area.h"
#include "modcall/module_call.h"

namespace outside {

// COMMON-AREA, CTX-WORD-1, CTX-WORD-2; gives back the lock release's return
// code.
struct Kstp2210
    : modcall::Module<"PGMS\\KST\\KSTP2210.DLL", app::CommonArea, app::CtxWord, app::CtxWord> {
  // The only STATUS-CODE values the front-end writes itself, besides "00000".
  static constexpr std::uint64_t level_too_low = 255;
  static constexpr std::uint64_t no_options = 330;
};

}  // namespace outside
