// KSTV2210: the test scripts its status and details as writes into its
// arguments.
#include "modcall/outside/kstv2210.h"
#include "harness/standin.h"

MODCALL_SERVE(KSTV2210, 19, outside::Kstv2210, standin::recording("KSTV2210"))
