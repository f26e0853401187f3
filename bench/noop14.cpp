// A module that takes the catalogue's fourteen arguments and does nothing
// with them, so that a call through it costs the call alone. One source,
// two modules: NOOP14_ENTRY names the entry.
#include "common/module_call.h"

MODCALL_ENTRY NOOP14_ENTRY(void*, void*, void*, void*, void*, void*, void*, void*, void*, void*,
                           void*, void*, void*, void*) {
  return 0;
}
