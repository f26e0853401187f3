// SCRRUN, the screen-set manager: shows the screen set named in the control
// block and returns on every event with the event in the data block, the
// caller's own record, which the set's file declares. Never unloaded.
#pragma once

#include "modcall/field.h"
#include "modcall/module_call.h"
#include "modcall/outside/screen_control.h"
#include "modcall/outside/screen_data.h"
#include "modcall/outside/screen_head.h"

namespace outside {

// SCRRUN called with the record R as the data block: any record that
// begins with the head, as many bytes as its set's file says.
template <ScreenRecord R>
using ScrrunFor = modcall::Module<"SCRRUN", ScreenControl, R, ScreenExtra>;

// The front-end's call, with SCREEN-DATA.
using Scrrun = ScrrunFor<ScreenData>;

}  // namespace outside
