// RLSK0417, the lock release: the front-end's last call. Never unloaded.
#pragma once

#include <string_view>

#include "modcall/common_area.h"
#include "modcall/field.h"
#include "modcall/module_call.h"

namespace outside {

// RELEASE-FUNCTION, CA-CTX-4, OWN-ID, RELEASE-ARG-1, RELEASE-ARG-2, CA-CTX-3,
// CTX-WORD-1, CTX-WORD-2.
struct Rlsk0417
    : modcall::Module<"PGMS\\RLS\\RLSK0417.DLL", app::Chars<1>, app::Chars<15>, app::Chars<8>,
                      app::Chars<8>, app::Chars<80>, app::Chars<15>, app::CtxWord, app::CtxWord> {
  // RELEASE-FUNCTION: release what the caller holds.
  static constexpr std::string_view release_held = "1";
};

}  // namespace outside
