// A query module that ends the process itself instead of returning, as a
// module that calls exit() would.
#include <cstdlib>

#include "modcall/module_call.h"

// CHILD-AREA, CTX-WORD-1, CTX-WORD-2, as every launched module.
MODCALL_DECLARE(3);
MODCALL_ENTRY KSTP2239(void*, void*, void*) {
  MODCALL_RUNNING(KSTP2239);
  std::exit(0);
}
