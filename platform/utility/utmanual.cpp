// UTMANUAL: the window's help, every topic on one page. The query window has
// a single manual, so the number and the argument choose nothing.
#include "modcall/outside/utmanual.h"
#include "modcall/appscreen/screen.h"
#include "platform/utility/help_texts.h"

namespace {

void manual(app::Digits<4>& /*msg_number*/, app::Chars<62>& /*help_arg*/) {
  appscreen::show_page(utility::manual_page());
}

}  // namespace

MODCALL_SERVE(UTMANUAL, 2, outside::Utmanual, manual)
