// UTBUSY: the busy indicator. It is unloaded after every hide, so it keeps
// nothing: the indicator itself belongs to the screen service.
#include "modcall/outside/utbusy.h"
#include "modcall/appscreen/screen.h"
#include "platform/utility/messages.h"

namespace {

void busy(app::Chars<1>& function, app::Digits<4>& number) {
  if (function.equals(outside::Utbusy::show))
    appscreen::busy_on(utility::busy_text(number));
  else if (function.equals(outside::Utbusy::hide))
    appscreen::busy_off();
}

}  // namespace

MODCALL_SERVE(UTBUSY, 2, outside::Utbusy, busy)
