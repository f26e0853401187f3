// A query module that says so on standard error, waits a while and then
// goes on with its own code, so that a test can overwrite its file in place
// while it is loaded.
#include <unistd.h>

#include <cstdio>

#include "modcall/module_call.h"

namespace {

// In the module's own pages, which the overwritten file now fills.
[[gnu::noinline]] int go_on() {
  std::fputs("GOING ON\n", stderr);
  return 0;
}

}  // namespace

// CHILD-AREA, CTX-WORD-1, CTX-WORD-2, as every launched module.
MODCALL_DECLARE(3);
MODCALL_ENTRY KSTP2239(void*, void*, void*) {
  MODCALL_RUNNING(KSTP2239);
  std::fputs("QUERYING\n", stderr);
  sleep(2);
  return go_on();
}
