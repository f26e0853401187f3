// UTGETDAT: leaves a fixed date in DATE-RESULT.
#include "outside/utgetdat.h"
#include "harness/standin.h"

MODCALL_ENTRY UTGETDAT(void* date_result, void* ctx_1, void* ctx_2, void* ctx_3, void* word_1,
                       void* word_2) {
  return standin::serve<outside::Utgetdat>(
      "UTGETDAT", {date_result, ctx_1, ctx_2, ctx_3, word_1, word_2},
      [](app::Chars<21>& date, auto&...) { date.set("07/10/2003 10:30:00.0"); });
}
