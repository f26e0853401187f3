#include "outside/utabout.h"
#include "harness/standin.h"

MODCALL_ENTRY UTABOUT(void* version_text, void* version_date, void* own_id) {
  return standin::serve<outside::Utabout>("UTABOUT", {version_text, version_date, own_id});
}
