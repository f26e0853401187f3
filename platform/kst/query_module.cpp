// One of the query modules, built once for each option of the catalogue:
// QUERY_MODULE is its identifier and entry, QUERY_TITLE its option's title
// as the catalogue's source writes it, in Windows-1252. It shows its answer from the cadastro;
// APP_QUERY_DEBUG=1 adds what it received, for developers.
#include <cstdlib>
#include <string_view>

#include "modcall/cp1252.h"
#include "modcall/outside/launched.h"
#include "platform/kst/pages.h"

namespace {

bool params_asked() {
  const char* debug = std::getenv("APP_QUERY_DEBUG");
  return debug != nullptr && std::string_view(debug) == "1";
}

void query(app::CommonArea& area, app::CtxWord&, app::CtxWord&) {
  constexpr std::string_view id = MODCALL_TEXT(QUERY_MODULE);
  appscreen::show_page(kst::query_page(id, cp1252::to_utf8(QUERY_TITLE), area,
                                       kst::answer_for(id, area, kst::today()), params_asked()));
}

}  // namespace

MODCALL_SERVE(QUERY_MODULE, 3, outside::Launched, query)
