// UTMANUAL: the window's help, every topic on one page. The query window has
// a single manual, so the number and the argument choose nothing.
#include "common/module_call.h"
#include "platform/screen/screen.h"
#include "platform/utility/help_texts.h"

MODCALL_ENTRY UTMANUAL(void* /*msg_number*/, void* /*help_arg*/) {
  appscreen::show_page(utility::manual_page());
  return 0;
}
