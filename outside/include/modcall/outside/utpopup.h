// UTPOPUP, the message box. Never unloaded.
#pragma once

#include "modcall/field.h"
#include "modcall/module_call.h"

namespace outside {

// MSG-TEXT.
using Utpopup = modcall::Module<"PGMS\\UTPOPUP.DLL", app::Chars<62>>;

}  // namespace outside
