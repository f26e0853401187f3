// SCRRUN, the screen-set manager: shows the screen set named in the control
// block and returns on every event with the event in SCREEN-DATA. Never
// unloaded.
#pragma once

#include "modcall/field.h"
#include "modcall/module_call.h"
#include "modcall/outside/screen_control.h"
#include "modcall/outside/screen_data.h"

namespace outside {

using Scrrun = modcall::Module<"SCRRUN", ScreenControl, ScreenData, ScreenExtra>;

}  // namespace outside
