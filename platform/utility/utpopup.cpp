// UTPOPUP: the message box. Without a screen the text goes to standard
// error, so a failed start-up is never silent.
#include "outside/utpopup.h"
#include "platform/screen/screen.h"
#include "platform/utility/entry_params.h"
#include "platform/utility/shown_text.h"

MODCALL_ENTRY UTPOPUP(void* msg_text) {
  auto [text] = platform::bind_params<outside::Utpopup>(msg_text);
  appscreen::message_box("Aviso", utility::shown(text));
  return 0;
}
