/*
 * Records the busy indicator's show and hide calls, so tests can check what runs between them.
 */
#include "modcall/outside/utbusy.h"
#include "harness/standin.h"

MODCALL_SERVE(UTBUSY, 2, outside::Utbusy, standin::recording("UTBUSY"))
