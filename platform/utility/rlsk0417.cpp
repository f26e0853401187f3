// RLSK0417: the lock release. The stand-ins take no locks, so function "1"
// finds nothing to release; its return code, which the front-end hands back
// to its own caller, is always 0.
#include "common/module_call.h"

MODCALL_ENTRY RLSK0417(void* /*release_function*/, void* /*ca_ctx_4*/, void* /*own_id*/,
                       void* /*release_arg_1*/, void* /*release_arg_2*/, void* /*ca_ctx_3*/,
                       void* /*ctx_word_1*/, void* /*ctx_word_2*/) {
  return 0;
}
