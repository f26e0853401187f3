// KSTP2239, "Status do Número de Série", as a module of your own: the window
// launches it with CHILD-AREA, whose CA-PARAMS carry layout C, and it shows
// what it received on a page of the screen service, as a section of values.
#include <modcall/appscreen/screen.h>
#include <modcall/cp1252.h>
#include <modcall/module_call.h>
#include <modcall/outside/launched.h>

#include <string>
#include <string_view>

namespace {

// Field bytes are Windows-1252; the screen service takes UTF-8.
std::string shown(std::string_view field_bytes) {
  return cp1252::to_utf8(app::without_trailing_spaces(field_bytes));
}

void status(app::CommonArea& area, app::CtxWord&, app::CtxWord&) {
  static_assert(outside::layout_for("KSTP2239") == outside::Layout::c);
  const auto& p = outside::params<outside::LayoutC>(area);
  // A section of values under their labels: the terminal lines them up for
  // its width, the browser shows them as a definition list.
  appscreen::Section received;
  received.heading = "Parâmetros recebidos:";
  received.values = {
      {"Número de série", shown(p.serial_no.view())},
      {"Código do produto", shown(p.sn_detail_3.view())},
      {"Descrição do produto", shown(p.sn_detail_4.view())},
      {"Data de fabricação", shown(p.sn_detail_1.view())},
      {"Data de venda", shown(p.sn_detail_2.view())},
  };
  appscreen::show_page(
      {"Status do Número de Série (módulo de exemplo)", {}, "Enter ou Esc: voltar", {received}});
}

}  // namespace

// The one exported symbol: three pointers, bound to CHILD-AREA and the two
// context words as outside::Launched declares them.
MODCALL_SERVE(KSTP2239, 3, outside::Launched, status)
