// NOOP14: takes the catalogue's fourteen arguments and does nothing with
// them, so that a call through it costs the call alone.
#include "common/module_call.h"

MODCALL_ENTRY NOOP14(void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*,
                     void*, void*, void*) {
  return 0;
}
