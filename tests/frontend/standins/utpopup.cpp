/*
 * Records the one text shown, which tests compare with what UTNOTICE supplied.
 */
#include "modcall/outside/utpopup.h"
#include "harness/standin.h"

MODCALL_SERVE(UTPOPUP, 1, outside::Utpopup, standin::recording("UTPOPUP"))
