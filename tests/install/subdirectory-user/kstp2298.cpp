// KSTP2298: the columns that the 30 Windows-1252 characters it is passed
// take on a screen. Its project includes the tree's headers by the names
// they are installed under, which the run-time's target gives in the tree too.
#include <modcall/cp1252.h>
#include <modcall/field.h>
#include <modcall/module_call.h>

MODCALL_ENTRY KSTP2298(void* text) {
  const auto& field = *static_cast<const app::Chars<30>*>(text);
  return static_cast<int>(cp1252::columns(cp1252::to_utf8(field.trimmed())));
}
