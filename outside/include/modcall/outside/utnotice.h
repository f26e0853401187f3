// UTNOTICE, the message text: puts the text for a status into MSG-TEXT.
// Never unloaded.
#pragma once

#include "modcall/common_area.h"
#include "modcall/field.h"
#include "modcall/module_call.h"

namespace outside {

// STATUS-CODE, MSG-TEXT.
using Utnotice = modcall::Module<"PGMS\\UTNOTICE.DLL", app::StatusCode, app::Chars<62>>;

}  // namespace outside
