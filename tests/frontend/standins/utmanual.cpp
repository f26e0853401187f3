#include "outside/utmanual.h"
#include "harness/standin.h"

MODCALL_ENTRY UTMANUAL(void* msg_number, void* help_arg) {
  return standin::serve<outside::Utmanual>("UTMANUAL", {msg_number, help_arg});
}
