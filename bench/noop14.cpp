// A module that takes the catalogue's fourteen arguments and does nothing
// with them, so that a call through it costs the call alone. One source,
// two modules: NOOP14_ENTRY names the entry.
#include "modcall/module_call.h"

// Its count, but no count of calls in progress, which would be measured too.
MODCALL_DECLARE(14);
MODCALL_ENTRY NOOP14_ENTRY(void*, void*, void*, void*, void*, void*, void*, void*, void*, void*,
                           void*, void*, void*, void*) {
  return 0;
}
