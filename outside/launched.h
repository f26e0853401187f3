// The launched modules: the detail window KSTP2211 and the query modules
// KSTP2231 to KSTP2239, reached through the path the task registry returns,
// resolved on every call and unloaded right after it.
#pragma once

#include "common/common_area.h"
#include "common/field.h"
#include "common/module_call.h"

namespace outside {

// CHILD-AREA, CTX-WORD-1, CTX-WORD-2.
using Launched = modcall::PathModule<app::CommonArea, app::Word32, app::Word32>;

}  // namespace outside
