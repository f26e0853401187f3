/*
 * Records the lock release and returns the code a test scripts, which becomes the entry's own.
 */
#include "modcall/outside/rlsk0417.h"
#include "harness/standin.h"

MODCALL_SERVE(RLSK0417, 8, outside::Rlsk0417, standin::recording("RLSK0417"))
