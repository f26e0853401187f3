/*
 * Records its seven arguments; a scripted write to the last four lands in the caller's own fields.
 */
#include "modcall/outside/utctxhlp.h"
#include "harness/standin.h"

MODCALL_SERVE(UTCTXHLP, 7, outside::Utctxhlp, standin::recording("UTCTXHLP"))
