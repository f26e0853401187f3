// KSTP2211: the detail window. Shows the details of the number it received
// and lets the user pick another number of the cadastro, which it hands back
// where it received the number.
#include "outside/launched.h"
#include "platform/kst/pages.h"

namespace {

void detail_window(app::CommonArea& area, app::CtxWord&, app::CtxWord&) {
  auto& params = outside::params<outside::LayoutA>(area);
  const kst::SerialList list = appdata::every_serial();
  const appscreen::Page page = kst::detail_page(params.serial_no, list);
  if (!list) return appscreen::show_page(page);
  // The list opens on the number the window holds, so that Enter keeps it.
  const kst::SerialRecord* const current = kst::in_list(*list, params.serial_no);
  const std::size_t at = current != nullptr ? static_cast<std::size_t>(current - list->data()) : 0;
  if (const auto chosen = appscreen::choose(page, kst::serial_items(*list), at))
    params.serial_no = (*list)[*chosen].serial_no;
}

}  // namespace

MODCALL_SERVE(KSTP2211, 3, outside::Launched, detail_window)
