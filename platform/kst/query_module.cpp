// One of the query modules KSTP2231 to KSTP2239, built once for each:
// QUERY_MODULE is its identifier and entry, QUERY_TITLE its option's title.
// It shows its answer from the cadastro; APP_QUERY_DEBUG=1 adds what it
// received, for developers.
#include <cstdlib>
#include <string_view>

#include "modcall/outside/launched.h"
#include "platform/kst/pages.h"

namespace {

bool params_asked() {
  const char* debug = std::getenv("APP_QUERY_DEBUG");
  return debug != nullptr && std::string_view(debug) == "1";
}

void query(app::CommonArea& area, app::CtxWord&, app::CtxWord&) {
  constexpr std::string_view id = MODCALL_TEXT(QUERY_MODULE);
  appscreen::show_page(kst::query_page(id, QUERY_TITLE, area,
                                       kst::answer_for(id, area, kst::today()), params_asked()));
}

}  // namespace

MODCALL_SERVE(QUERY_MODULE, 3, outside::Launched, query)
