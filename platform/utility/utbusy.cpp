// UTBUSY: the busy indicator. It is unloaded after every hide, so it keeps
// nothing: the indicator itself belongs to the screen service.
#include "outside/utbusy.h"
#include "platform/screen/screen.h"
#include "platform/utility/entry_params.h"
#include "platform/utility/messages.h"

MODCALL_ENTRY UTBUSY(void* call_function, void* msg_number) {
  auto [function, number] = platform::bind_params<outside::Utbusy>(call_function, msg_number);
  if (function.equals("S"))
    appscreen::busy_on(utility::busy_text(number));
  else if (function.equals("N"))
    appscreen::busy_off();
  return 0;
}
