#include "outside/utpopup.h"
#include "harness/standin.h"

MODCALL_ENTRY UTPOPUP(void* msg_text) {
  return standin::serve<outside::Utpopup>("UTPOPUP", {msg_text});
}
