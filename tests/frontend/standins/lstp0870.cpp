// A catalogue that only records, for the tree in which every module the
// front-end calls is a stand-in: it hands out no options unless the test
// scripts its outputs as writes.
#include "catalogue/lstp0870.h"
#include "harness/standin.h"

MODCALL_ENTRY LSTP0870(void* function, void* option_no, void* caller_id, void* option_text,
                       void* program, void* level, void* count, void* list, void* status,
                       void* ctx_1, void* ctx_2, void* ctx_3, void* word_1, void* word_2) {
  return standin::serve<catalogue::Lstp0870>(
      "LSTP0870", {function, option_no, caller_id, option_text, program, level, count, list, status,
                   ctx_1, ctx_2, ctx_3, word_1, word_2});
}
