// UTGETDAT: the start-up service; it hands back the moment of the start-up.
#include "outside/utgetdat.h"
#include "platform/utility/date_result.h"
#include "platform/utility/entry_params.h"

MODCALL_ENTRY UTGETDAT(void* date_result, void* ca_ctx_1, void* ca_ctx_2, void* ca_ctx_3,
                       void* ctx_word_1, void* ctx_word_2) {
  [[maybe_unused]] auto [result, ctx_1, ctx_2, ctx_3, word_1, word_2] =
      platform::bind_params<outside::Utgetdat>(date_result, ca_ctx_1, ca_ctx_2, ca_ctx_3,
                                               ctx_word_1, ctx_word_2);
  utility::fill_date_result(result);
  return 0;
}
