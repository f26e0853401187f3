// A query module that says so on standard error and waits for a signal, so
// that a test can signal a window while one of its modules runs.
#include <unistd.h>

#include <cstdio>

#include "modcall/module_call.h"

// CHILD-AREA, CTX-WORD-1, CTX-WORD-2, as every launched module.
MODCALL_DECLARE(3);
MODCALL_ENTRY KSTP2239(void*, void*, void*) {
  MODCALL_RUNNING(KSTP2239);
  std::fputs("QUERYING\n", stderr);
  pause();
  return 0;
}
