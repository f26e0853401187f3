// UTBUSY, the busy indicator: "S" shows it and returns while it stays up,
// "N" takes it down. Unloaded after every hide.
#pragma once

#include "common/field.h"
#include "common/module_call.h"

namespace outside {

// CALL-FUNCTION, MSG-NUMBER.
using Utbusy = modcall::Module<"PGMS\\UTBUSY.DLL", app::Chars<1>, app::Digits<4>>;

}  // namespace outside
