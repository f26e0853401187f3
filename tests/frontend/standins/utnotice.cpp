// UTNOTICE: the text for a status is "MENSAGEM " and the status.
#include <string>

#include "harness/standin.h"
#include "modcall/outside/utnotice.h"

MODCALL_SERVE(UTNOTICE, 2, outside::Utnotice,
              standin::recording("UTNOTICE", [](app::StatusCode& code, app::Chars<62>& text) {
                text.set("MENSAGEM " + std::string(code.view()));
              }))
