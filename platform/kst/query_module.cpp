// One of the query modules KSTP2231 to KSTP2239, built once for each:
// QUERY_MODULE is its identifier and entry, QUERY_TITLE its option's title.
// It shows what it received and the sample data's answer.
#include "outside/launched.h"
#include "platform/kst/pages.h"

namespace {

void query(app::CommonArea& area, app::CtxWord&, app::CtxWord&) {
  appscreen::show_page(
      kst::query_page(MODCALL_TEXT(QUERY_MODULE), QUERY_TITLE, area, kst::load_sample_data()));
}

}  // namespace

MODCALL_SERVE(QUERY_MODULE, 3, outside::Launched, query)
