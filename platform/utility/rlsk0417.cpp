// RLSK0417: the lock release. The stand-ins take no locks, so function "1"
// finds nothing to release; its return code, which the front-end hands back
// to its own caller, is always 0.
#include "outside/rlsk0417.h"

namespace {

void release(app::Chars<1>& /*function*/, app::Chars<15>& /*ctx_4*/, app::Chars<8>& /*own_id*/,
             app::Chars<8>& /*arg_1*/, app::Chars<80>& /*arg_2*/, app::Chars<15>& /*ctx_3*/,
             app::CtxWord&, app::CtxWord&) {}

}  // namespace

MODCALL_SERVE(RLSK0417, 8, outside::Rlsk0417, release)
