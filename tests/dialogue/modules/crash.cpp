// A query module that crashes in its entry, for the run that must still
// leave every screen it showed and end with the signal.
#include <csignal>

#include "modcall/module_call.h"

// CHILD-AREA, CTX-WORD-1, CTX-WORD-2, as every launched module.
MODCALL_DECLARE(3);
MODCALL_ENTRY KSTP2239(void*, void*, void*) {
  MODCALL_RUNNING(KSTP2239);
  std::raise(SIGSEGV);
  return 0;
}
