// UTNOTICE: the message text for a status code.
#include "outside/utnotice.h"
#include "platform/utility/entry_params.h"
#include "platform/utility/messages.h"

MODCALL_ENTRY UTNOTICE(void* status_code, void* msg_text) {
  auto [code, text] = platform::bind_params<outside::Utnotice>(status_code, msg_text);
  utility::fill_notice(code, text);
  return 0;
}
