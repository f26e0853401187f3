// A launched module, built once per identifier (STANDIN_ID): the detail
// window and the query modules. What it leaves in its area is scripted.
#include "modcall/outside/launched.h"
#include "harness/standin.h"

MODCALL_SERVE(STANDIN_ID, 3, outside::Launched, standin::recording(MODCALL_TEXT(STANDIN_ID)))
