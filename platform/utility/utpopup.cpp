// UTPOPUP: the message box. Without a screen the text goes to standard
// error, so a failed start-up is never silent.
#include "modcall/outside/utpopup.h"
#include "modcall/appscreen/screen.h"
#include "platform/utility/shown_text.h"

namespace {

void popup(app::Chars<62>& text) { appscreen::message_box("Aviso", utility::shown(text)); }

}  // namespace

MODCALL_SERVE(UTPOPUP, 1, outside::Utpopup, popup)
