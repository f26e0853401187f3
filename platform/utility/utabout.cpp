// UTABOUT: the about box, from what the caller says of itself.
#include "outside/utabout.h"
#include "platform/screen/screen.h"
#include "platform/utility/entry_params.h"
#include "platform/utility/shown_text.h"

MODCALL_ENTRY UTABOUT(void* version_text, void* version_date, void* own_id) {
  auto [version, date, id] =
      platform::bind_params<outside::Utabout>(version_text, version_date, own_id);
  using utility::shown;
  appscreen::show_page(
      {"Sobre",
       {"Programa  " + shown(id), "Versão    " + shown(version), "Data      " + shown(date)},
       "Enter ou Esc: voltar"});
  return 0;
}
