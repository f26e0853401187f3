// UTGETDAT: leaves a fixed date in DATE-RESULT.
#include "modcall/outside/utgetdat.h"
#include "harness/standin.h"

MODCALL_SERVE(UTGETDAT, 6, outside::Utgetdat,
              standin::recording("UTGETDAT", [](app::Chars<21>& date, auto&...) {
                date.set("07/10/2003 10:30:00.0");
              }))
