// UTCTXHLP, the context help for one object. Never unloaded.
#pragma once

#include "modcall/common_area.h"
#include "modcall/field.h"
#include "modcall/module_call.h"

namespace outside {

// EVENT-CODE, OBJECT-NAME, OWN-ID, CA-CTX-4, CA-CTX-3, CTX-WORD-1, CTX-WORD-2.
using Utctxhlp = modcall::Module<"PGMS\\UTCTXHLP.DLL", app::Chars<1>, app::Chars<18>, app::Chars<8>,
                                 app::Chars<15>, app::Chars<15>, app::CtxWord, app::CtxWord>;

}  // namespace outside
