// UTNOTICE: the message text for a status code.
#include "modcall/outside/utnotice.h"
#include "platform/utility/messages.h"

MODCALL_SERVE(UTNOTICE, 2, outside::Utnotice, utility::fill_notice)
