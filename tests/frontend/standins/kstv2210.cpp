// KSTV2210: the test scripts its status and details as writes into its
// arguments.
#include "outside/kstv2210.h"
#include "harness/standin.h"

MODCALL_ENTRY KSTV2210(void* object_name, void* serial_no, void* d1, void* d2, void* d3, void* d4,
                       void* d5, void* d6, void* d7, void* d8, void* d9, void* d10, void* status,
                       void* own_id, void* ctx_1, void* ctx_2, void* ctx_3, void* word_1,
                       void* word_2) {
  return standin::serve<outside::Kstv2210>(
      "KSTV2210", {object_name, serial_no, d1, d2, d3, d4, d5, d6, d7, d8, d9, d10, status, own_id,
                   ctx_1, ctx_2, ctx_3, word_1, word_2});
}
