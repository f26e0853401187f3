// UTCTXHLP: the help for the object the user is on.
#include "outside/utctxhlp.h"
#include "platform/screen/screen.h"
#include "platform/utility/entry_params.h"
#include "platform/utility/help_texts.h"

MODCALL_ENTRY UTCTXHLP(void* event_code, void* object_name, void* own_id, void* ca_ctx_4,
                       void* ca_ctx_3, void* ctx_word_1, void* ctx_word_2) {
  [[maybe_unused]] auto [event, object, caller, ctx_4, ctx_3, word_1, word_2] =
      platform::bind_params<outside::Utctxhlp>(event_code, object_name, own_id, ca_ctx_4, ca_ctx_3,
                                               ctx_word_1, ctx_word_2);
  appscreen::show_page(utility::context_help_page(object));
  return 0;
}
