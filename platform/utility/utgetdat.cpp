// UTGETDAT: the start-up service; it hands back the moment of the start-up.
#include "modcall/outside/utgetdat.h"
#include "platform/utility/date_result.h"

namespace {

void start_up(app::Chars<21>& result, app::Chars<2>&, app::Chars<8>&, app::Chars<15>&,
              app::CtxWord&, app::CtxWord&) {
  utility::fill_date_result(result);
}

}  // namespace

MODCALL_SERVE(UTGETDAT, 6, outside::Utgetdat, start_up)
