// UTABOUT, the about box. Never unloaded.
#pragma once

#include "modcall/field.h"
#include "modcall/module_call.h"

namespace outside {

// VERSION-TEXT, VERSION-DATE, OWN-ID.
using Utabout = modcall::Module<"PGMS\\UTABOUT.DLL", app::Chars<5>, app::Chars<8>, app::Chars<8>>;

}  // namespace outside
