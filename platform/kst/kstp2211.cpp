// KSTP2211: the detail window. Shows the details of the number it received
// and lets the user pick another number of the sample data, which it hands
// back where it received the number.
#include "outside/launched.h"
#include "platform/kst/pages.h"
#include "platform/utility/entry_params.h"

MODCALL_ENTRY KSTP2211(void* child_area, void* ctx_word_1, void* ctx_word_2) {
  [[maybe_unused]] auto [area, word_1, word_2] =
      platform::bind_params<outside::Launched>(child_area, ctx_word_1, ctx_word_2);
  const auto serial_no = kst::params_as<kst::LayoutA>(area).serial_no;
  const kst::SampleRead sample = kst::read_sample_data();
  const appscreen::Page page = kst::detail_page(serial_no, sample);
  if (!sample.data) {
    appscreen::show_page(page);
    return 0;
  }
  if (const auto chosen = appscreen::choose(page, kst::serial_items(*sample.data)))
    app::put<offsetof(app::CommonArea, ca_param_data)>(area, (*sample.data)[*chosen].serial_no);
  return 0;
}
