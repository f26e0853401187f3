/*
 * Records the help call, whose second argument carries the screen's help_arg.
 */
#include "modcall/outside/utmanual.h"
#include "harness/standin.h"

MODCALL_SERVE(UTMANUAL, 2, outside::Utmanual, standin::recording("UTMANUAL"))
