// UTMANUAL, the help. Never unloaded.
#pragma once

#include "modcall/field.h"
#include "modcall/module_call.h"

namespace outside {

// MSG-NUMBER, HELP-ARG.
using Utmanual = modcall::Module<"PGMS\\UTMANUAL.DLL", app::Digits<4>, app::Chars<62>>;

}  // namespace outside
