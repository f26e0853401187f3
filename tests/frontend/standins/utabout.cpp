/*
 * Records the three arguments passed on the SOBRE event, with no reply of its own.
 */
#include "modcall/outside/utabout.h"
#include "harness/standin.h"

MODCALL_SERVE(UTABOUT, 3, outside::Utabout, standin::recording("UTABOUT"))
