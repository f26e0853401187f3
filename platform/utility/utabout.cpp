// UTABOUT: the about box, from what the caller says of itself.
#include "modcall/outside/utabout.h"
#include "modcall/appscreen/screen.h"
#include "platform/utility/shown_text.h"

namespace {

void show_about(app::Chars<5>& version, app::Chars<8>& date, app::Chars<8>& id) {
  using utility::shown;
  appscreen::show_page(
      {"Sobre",
       {"Programa  " + shown(id), "Versão    " + shown(version), "Data      " + shown(date)},
       "Enter ou Esc: voltar"});
}

}  // namespace

MODCALL_SERVE(UTABOUT, 3, outside::Utabout, show_about)
