// KSTP2211: the detail window. Shows the details of the number it received
// and lets the user pick another number of the cadastro, which it hands back
// where it received the number.
//
// A cadastro may hold millions of numbers: the list is a stretch of them
// around the number the window holds, read by the index, with an entry
// before and after it that moves the stretch when there are more.
#include <optional>
#include <string>
#include <vector>

#include "outside/launched.h"
#include "platform/kst/pages.h"

namespace {

using kst::SerialRecord;
using Records = std::vector<SerialRecord>;

// How many numbers the list shows on each side of where it stands.
constexpr std::size_t half = 20;

constexpr std::string_view earlier_item = "… números anteriores (escolha para ver)";
constexpr std::string_view later_item = "… mais números seguintes (escolha para ver)";

// The numbers shown: the stretch, and whether the cadastro holds more on
// each side of it.
struct Stretch {
  Records records;
  bool more_before = false;
  bool more_after = false;
};

// Up to `half` numbers before `key` and `half` from it; one more on each
// side tells whether there are more.
app::Result<Stretch> stretch_at(const std::string& key) {
  auto before = appdata::serials_before(key, half + 1);
  if (!before) return app::Failure{before.error()};
  auto from = appdata::serials_from(key, half + 1);
  if (!from) return app::Failure{from.error()};
  Stretch s;
  s.more_before = before->size() > half;
  s.more_after = from->size() > half;
  if (s.more_before) before->erase(before->begin());
  if (s.more_after) from->pop_back();
  s.records = std::move(*before);
  s.records.insert(s.records.end(), from->begin(), from->end());
  return s;
}

// The list's items: the numbers, between the entries that move the stretch.
std::vector<std::string> items_of(const Stretch& s) {
  std::vector<std::string> items;
  if (s.more_before) items.emplace_back(earlier_item);
  auto numbers = kst::serial_items(s.records);
  items.insert(items.end(), std::make_move_iterator(numbers.begin()),
               std::make_move_iterator(numbers.end()));
  if (s.more_after) items.emplace_back(later_item);
  return items;
}

// The item on which the list opens: the number `key`, or the first after it.
std::size_t item_at(const Stretch& s, const std::string& key) {
  std::size_t at = 0;
  while (at + 1 < s.records.size() && appdata::param(s.records[at].serial_no) < key) ++at;
  return at + (s.more_before ? 1 : 0);
}

// The page's lines speak of the number the window holds, found on its own
// so that they stay when the stretch moves away from it.
kst::SerialList current_of(const app::Chars<15>& serial_no) {
  if (kst::form_of(serial_no) != kst::SerialForm::well_formed) return Records{};
  const auto found = appdata::find_serial(serial_no);
  if (!found) return app::Failure{found.error()};
  return *found ? Records{**found} : Records{};
}

void detail_window(app::CommonArea& area, app::CtxWord&, app::CtxWord&) {
  auto& params = outside::params<outside::LayoutA>(area);
  const kst::SerialList current = current_of(params.serial_no);
  const appscreen::Page page = kst::detail_page(params.serial_no, current);
  if (!current) return appscreen::show_page(page);
  // The list opens on the number the window holds, so that Enter keeps it.
  std::string key = appdata::param(params.serial_no);
  for (;;) {
    const auto stretch = stretch_at(key);
    if (!stretch)
      return appscreen::show_page(
          kst::detail_page(params.serial_no, app::Failure{stretch.error()}));
    const auto chosen = appscreen::choose(page, items_of(*stretch), item_at(*stretch, key));
    if (!chosen) return;
    const Records& shown = stretch->records;
    const std::size_t first_number = stretch->more_before ? 1 : 0;
    if (stretch->more_before && *chosen == 0) {
      key = appdata::param(shown.front().serial_no);
      const auto earlier = appdata::serials_before(key, half);
      if (earlier && !earlier->empty()) key = appdata::param(earlier->front().serial_no);
    } else if (*chosen - first_number >= shown.size()) {
      key = appdata::param(shown.back().serial_no);
      const auto later = appdata::serials_from(key, half + 1);
      if (later && !later->empty()) key = appdata::param(later->back().serial_no);
    } else {
      params.serial_no = shown[*chosen - first_number].serial_no;
      return;
    }
  }
}

}  // namespace

MODCALL_SERVE(KSTP2211, 3, outside::Launched, detail_window)
