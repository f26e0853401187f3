// UTNOTICE: the text for a status is "MENSAGEM " and the status.
#include <string>

#include "harness/standin.h"
#include "outside/utnotice.h"

MODCALL_ENTRY UTNOTICE(void* status, void* msg_text) {
  return standin::serve<outside::Utnotice>("UTNOTICE", {status, msg_text},
                                           [](app::Digits<5>& code, app::Chars<62>& text) {
                                             text.set("MENSAGEM " + std::string(code.view()));
                                           });
}
