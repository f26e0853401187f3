// UTTASKRG: the go-ahead and the path before a launch, and the report of the
// end. It keeps no record of either; the caller's context is not needed.
#include "outside/uttaskrg.h"
#include "platform/utility/entry_params.h"
#include "platform/utility/registry.h"

MODCALL_ENTRY UTTASKRG(void* call_function, void* own_id, void* target_id, void* target_path,
                       void* ca_ctx_4, void* status_code, void* ctx_word_1, void* ctx_word_2) {
  [[maybe_unused]] auto [function, caller, target, path, context, code, word_1, word_2] =
      platform::bind_params<outside::Uttaskrg>(call_function, own_id, target_id, target_path,
                                               ca_ctx_4, status_code, ctx_word_1, ctx_word_2);
  utility::register_task(function, target, path, code);
  return 0;
}
