// RLSK0417: the lock release. The stand-ins take no locks; what function "1"
// releases is what the terminal (CA-CTX-4) left open in the registry's
// record, closed in the name of the operator (CA-CTX-3). Its return code,
// which the front-end hands back to its own caller, is always 0.
#include "modcall/outside/rlsk0417.h"
#include "platform/utility/task_record.h"

namespace {

void release(app::Chars<1>& function, app::Chars<15>& terminal, app::Chars<8>& /*own_id*/,
             app::Chars<8>& /*arg_1*/, app::Chars<80>& /*arg_2*/, app::Chars<15>& operator_id,
             app::CtxWord&, app::CtxWord&) {
  if (function.equals(outside::Rlsk0417::release_held))
    utility::close_terminal(terminal, operator_id);
}

}  // namespace

MODCALL_SERVE(RLSK0417, 8, outside::Rlsk0417, release)
