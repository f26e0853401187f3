#include "outside/utctxhlp.h"
#include "harness/standin.h"

MODCALL_ENTRY UTCTXHLP(void* event_code, void* object_name, void* own_id, void* ctx_4, void* ctx_3,
                       void* word_1, void* word_2) {
  return standin::serve<outside::Utctxhlp>(
      "UTCTXHLP", {event_code, object_name, own_id, ctx_4, ctx_3, word_1, word_2});
}
