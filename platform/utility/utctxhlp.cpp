// UTCTXHLP: the help for the object the user is on.
#include "modcall/outside/utctxhlp.h"
#include "modcall/appscreen/screen.h"
#include "platform/utility/help_texts.h"

namespace {

void context_help(app::Chars<1>& /*event*/, app::Chars<18>& object, app::Chars<8>& /*caller*/,
                  app::Chars<15>& /*ctx_4*/, app::Chars<15>& /*ctx_3*/, app::CtxWord&,
                  app::CtxWord&) {
  appscreen::show_page(utility::context_help_page(object));
}

}  // namespace

MODCALL_SERVE(UTCTXHLP, 7, outside::Utctxhlp, context_help)
