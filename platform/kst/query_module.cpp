// One of the query modules KSTP2231 to KSTP2239, built once for each:
// QUERY_MODULE is its identifier and entry, QUERY_TITLE its option's title.
// It shows what it received and the sample data's answer.
#include "outside/launched.h"
#include "platform/kst/pages.h"
#include "platform/utility/entry_params.h"

#define QUERY_TEXT(x) #x
#define QUERY_ID(x) QUERY_TEXT(x)

MODCALL_ENTRY QUERY_MODULE(void* child_area, void* ctx_word_1, void* ctx_word_2) {
  [[maybe_unused]] auto [area, word_1, word_2] =
      platform::bind_params<outside::Launched>(child_area, ctx_word_1, ctx_word_2);
  appscreen::show_page(
      kst::query_page(QUERY_ID(QUERY_MODULE), QUERY_TITLE, area, kst::read_sample_data()));
  return 0;
}
