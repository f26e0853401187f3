// A catalogue that only records, for the tree in which every module the
// front-end calls is a stand-in: it hands out no options unless the test
// scripts its outputs as writes.
#include "modcall/outside/lstp0870.h"
#include "harness/standin.h"

MODCALL_SERVE(LSTP0870, 14, outside::Lstp0870, standin::recording("LSTP0870"))
