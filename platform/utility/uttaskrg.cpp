// UTTASKRG: the go-ahead and the path before a launch, and the report of the
// end. It keeps no record of either; the caller's context is not needed.
#include "outside/uttaskrg.h"
#include "platform/utility/registry.h"

namespace {

void registry(app::Chars<1>& function, app::Chars<8>& /*caller*/, app::Chars<8>& target,
              app::Chars<40>& path, app::Chars<15>& /*ctx_4*/, app::StatusCode& code, app::CtxWord&,
              app::CtxWord&) {
  utility::register_task(function, target, path, code);
}

}  // namespace

MODCALL_SERVE(UTTASKRG, 8, outside::Uttaskrg, registry)
