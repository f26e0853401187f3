// UTTASKRG, the task registry: "I" asks the go-ahead and the path before a
// launch, "E" reports the end. Never unloaded.
#pragma once

#include "common/field.h"
#include "common/module_call.h"

namespace outside {

// CALL-FUNCTION, OWN-ID, TARGET-ID, TARGET-PATH, CA-CTX-4, STATUS-CODE,
// CTX-WORD-1, CTX-WORD-2.
using Uttaskrg =
    modcall::Module<"PGMS\\UTTASKRG.DLL", app::Chars<1>, app::Chars<8>, app::Chars<8>,
                    app::Chars<40>, app::Chars<15>, app::Digits<5>, app::Word32, app::Word32>;

}  // namespace outside
