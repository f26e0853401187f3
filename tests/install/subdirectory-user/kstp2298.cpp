// KSTP2298: the columns that the 30 Windows-1252 characters it is passed
// take on a screen. Its project includes the tree's headers as a library's,
// from where the run-time's target puts them.
#include <common/cp1252.h>
#include <common/field.h>
#include <common/module_call.h>

MODCALL_ENTRY KSTP2298(void* text) {
  const auto& field = *static_cast<const app::Chars<30>*>(text);
  return static_cast<int>(cp1252::columns(cp1252::to_utf8(field.trimmed())));
}
