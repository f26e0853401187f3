#include "outside/rlsk0417.h"
#include "harness/standin.h"

MODCALL_ENTRY RLSK0417(void* function, void* ctx_4, void* own_id, void* arg_1, void* arg_2,
                       void* ctx_3, void* word_1, void* word_2) {
  return standin::serve<outside::Rlsk0417>(
      "RLSK0417", {function, ctx_4, own_id, arg_1, arg_2, ctx_3, word_1, word_2});
}
