// A launched module, built once per identifier (STANDIN_ID): the detail
// window and the query modules. What it leaves in its area is scripted.
#include "outside/launched.h"
#include "harness/standin.h"

#define STANDIN_TEXT(id) #id
#define STANDIN_NAME(id) STANDIN_TEXT(id)

MODCALL_ENTRY STANDIN_ID(void* area, void* word_1, void* word_2) {
  return standin::serve<outside::Launched>(STANDIN_NAME(STANDIN_ID), {area, word_1, word_2});
}
