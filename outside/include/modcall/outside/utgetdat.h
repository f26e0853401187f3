// UTGETDAT, the start-up service. Never unloaded.
#pragma once

#include "modcall/common_area.h"
#include "modcall/field.h"
#include "modcall/module_call.h"

namespace outside {

// DATE-RESULT, then the context tail.
using Utgetdat = modcall::Module<"PGMS\\UTGETDAT.DLL", app::Chars<21>, app::Chars<2>, app::Chars<8>,
                                 app::Chars<15>, app::CtxWord, app::CtxWord>;

}  // namespace outside
