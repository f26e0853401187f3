#include "outside/utbusy.h"
#include "harness/standin.h"

MODCALL_ENTRY UTBUSY(void* function, void* msg_number) {
  return standin::serve<outside::Utbusy>("UTBUSY", {function, msg_number});
}
