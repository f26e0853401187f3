// KSTP2211: the detail window. Shows the details of the number it received
// and lets the user pick another number of the cadastro, which it hands back
// where it received the number. Its window is the screen set
// "PGMS\KST\KSTP2211", which SCRRUN serves; this module only fills the
// set's record and answers its events.
//
// A cadastro may hold millions of numbers: the list is a stretch of them
// around the number the window holds, read by the index, which the set's
// keys move to either side and its search brings to where the beginning of
// a number typed stands.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modcall/outside/kstv2210.h"
#include "modcall/outside/launched.h"
#include "modcall/outside/scrrun.h"
#include "platform/kst/serial_details.h"
#include "platform/utility/messages.h"

namespace {

using kst::SerialRecord;
using Records = std::vector<SerialRecord>;
using outside::DetailField;

// A number of the stretch as the list shows it: the number, then its
// product's description.
struct StretchLine {
  app::Chars<15> serial_no;
  app::Chars<2> gap;
  DetailField<4> description;
};

// The detail window's record, as its set's file binds it. The number and
// its details stand where SCREEN-DATA has them, as the set shows details.
struct DetailData {
  outside::ScreenHead head;
  app::Chars<15> search;  // the beginning of a number typed
  app::Chars<15> chosen;  // the number of the item chosen in the list
  app::Digits<2> count;   // of the lines
  app::Chars<47> reserved_202;
  app::Chars<15> serial_no;
  DetailField<1> sn_detail_1;
  DetailField<2> sn_detail_2;
  DetailField<3> sn_detail_3;
  DetailField<4> sn_detail_4;
  DetailField<7> sn_detail_7;
  DetailField<5> sn_detail_5;
  DetailField<6> sn_detail_6;
  DetailField<8> sn_detail_8;
  DetailField<9> sn_detail_9;
  DetailField<10> sn_detail_10;
  StretchLine lines[12];
};

static_assert(sizeof(StretchLine) == 72);
static_assert(offsetof(DetailData, search) == 170);
static_assert(offsetof(DetailData, chosen) == 185);
static_assert(offsetof(DetailData, count) == 200);
static_assert(offsetof(DetailData, serial_no) == offsetof(outside::ScreenData, serial_no));
static_assert(offsetof(DetailData, sn_detail_1) == offsetof(outside::ScreenData, sn_detail_1));
static_assert(offsetof(DetailData, sn_detail_10) == offsetof(outside::ScreenData, sn_detail_10));
static_assert(offsetof(DetailData, lines) == 384);
static_assert(sizeof(DetailData) == 1248);
static_assert(outside::ScreenRecord<DetailData> && outside::holds_details<DetailData>());

using Scrrun = outside::ScrrunFor<DetailData>;

constexpr std::string_view own_screen_set = "PGMS\\KST\\KSTP2211";

// The objects of the window's dialogue, as OBJECT-NAME names them.
namespace object {
constexpr std::string_view search = "PROCURA";
constexpr std::string_view earlier = "ANTERIORES";
constexpr std::string_view later = "SEGUINTES";
}  // namespace object

// How many numbers the list shows on each side of where it stands, when
// there are as many on both sides.
constexpr std::size_t half = std::size(DetailData{}.lines) / 2;

// The numbers shown: the stretch, and whether the cadastro holds more on
// each side of it.
struct Stretch {
  Records records;
  bool more_before = false;
  bool more_after = false;
};

// The stretch of the cadastro at `key`: 2 * `half` numbers, as many of them
// before it as there are up to `half`, the rest from it; the whole cadastro
// when it holds no more. One more read on each side tells whether there
// are more.
app::Result<Stretch> stretch_at(const std::string& key) {
  constexpr std::size_t whole = 2 * half;
  auto before = appdata::serials_before(key, whole + 1);
  if (!before) return app::Failure{before.error()};
  auto from = appdata::serials_from(key, whole + 1);
  if (!from) return app::Failure{from.error()};
  std::size_t take_before = before->size();
  std::size_t take_from = from->size();
  if (take_before + take_from > whole) {
    take_before = std::min(take_before, std::max(half, whole - std::min(whole, take_from)));
    take_from = std::min(take_from, whole - take_before);
  }
  Stretch s;
  s.more_before = before->size() > take_before;
  s.more_after = from->size() > take_from;
  s.records.assign(before->end() - static_cast<std::ptrdiff_t>(take_before), before->end());
  s.records.insert(s.records.end(), from->begin(),
                   from->begin() + static_cast<std::ptrdiff_t>(take_from));
  return s;
}

// The number on which the list opens: `key`, or the first after it.
const SerialRecord* record_at(const Stretch& s, const std::string& key) {
  if (s.records.empty()) return nullptr;
  std::size_t at = 0;
  while (at + 1 < s.records.size() && appdata::param(s.records[at].serial_no) < key) ++at;
  return &s.records[at];
}

// Where the list stands after a whole stretch's move, before or after it.
std::string key_before(const Records& shown) {
  std::string key = appdata::param(shown.front().serial_no);
  const auto earlier = appdata::serials_before(key, half);
  if (earlier && !earlier->empty()) key = appdata::param(earlier->front().serial_no);
  return key;
}
std::string key_after(const Records& shown) {
  std::string key = appdata::param(shown.back().serial_no);
  const auto later = appdata::serials_from(key, half + 1);
  if (later && !later->empty()) key = appdata::param(later->back().serial_no);
  return key;
}

// The record of the number the window holds; none for a number that is
// not in the cadastro.
app::Result<std::optional<SerialRecord>> current_of(const app::Chars<15>& serial_no) {
  if (kst::form_of(serial_no) != kst::SerialForm::well_formed) return std::optional<SerialRecord>{};
  return appdata::find_serial(serial_no);
}

class DetailWindow {
 public:
  explicit DetailWindow(const app::Chars<15>& serial_no) {
    app::fill_spaces(data_);
    outside::start_head(data_.head);
    data_.count.set(0);
    outside::clear_details(data_);
    data_.serial_no = serial_no;
    app::fill_spaces(control_);
    control_.sc_action.set(outside::start_set);
    control_.sc_set_name.set(own_screen_set);
    app::fill_spaces(extra_);
  }

  // The number and its details, and the list opened on it, so that Enter
  // keeps it; the data that cannot be reached is said on the message line.
  void open() {
    const auto current = current_of(data_.serial_no);
    if (!current) return unreachable();
    if (*current) outside::detail_fields(data_) = outside::detail_fields((*current)->details);
    show_stretch(appdata::param(data_.serial_no));
  }

  // Runs the dialogue until the user leaves or chooses a number: the
  // number chosen, or nothing.
  std::optional<app::Chars<15>> run() {
    while (!data_.head.end_flag.equals(outside::end_of_dialogue)) {
      (void)Scrrun::call(scrrun_, control_, data_, extra_);
      control_.sc_action.set(outside::continue_set);
      if (auto chosen = on_event()) {
        end_dialogue();
        return chosen;
      }
    }
    return std::nullopt;
  }

 private:
  // The event handed over; the number chosen when the user took one.
  std::optional<app::Chars<15>> on_event() {
    const auto& name = data_.head.object_name;
    switch (data_.head.event_code.bytes[0]) {
      case outside::event::process:
        if (!data_.chosen.trimmed().empty()) return data_.chosen;
        break;
      case outside::event::object:
        if (name.equals(object::search))
          show_stretch(appdata::param(data_.search));
        else if (name.equals(object::earlier) && stretch_.more_before)
          show_stretch(key_before(stretch_.records));
        else if (name.equals(object::later) && stretch_.more_after)
          show_stretch(key_after(stretch_.records));
        break;
      default:
        break;
    }
    return std::nullopt;
  }

  // The stretch at `key` in the list, the number at it chosen.
  void show_stretch(const std::string& key) {
    auto stretch = stretch_at(key);
    if (!stretch) return unreachable();
    stretch_ = std::move(*stretch);
    app::fill_spaces(data_.lines);
    for (std::size_t i = 0; i < stretch_.records.size(); ++i) {
      data_.lines[i].serial_no = stretch_.records[i].serial_no;
      data_.lines[i].description = stretch_.records[i].details.sn_detail_4;
    }
    data_.count.set(stretch_.records.size());
    if (const SerialRecord* at = record_at(stretch_, key)) data_.chosen = at->serial_no;
  }

  void unreachable() {
    data_.head.status_code.set(outside::Kstv2210::serial_data_unavailable);
    utility::fill_notice(data_.head.status_code, data_.head.msg_text);
  }

  // The user is done with the window: the set ends with it.
  void end_dialogue() {
    data_.head.end_flag.set(outside::end_of_dialogue);
    (void)Scrrun::call(scrrun_, control_, data_, extra_);
  }

  DetailData data_;
  outside::ScreenControl control_;
  outside::ScreenExtra extra_;
  modcall::CallTableEntry scrrun_{};
  Stretch stretch_;
};

void detail_window(app::CommonArea& area, app::CtxWord&, app::CtxWord&) {
  auto& params = outside::params<outside::LayoutA>(area);
  DetailWindow window(params.serial_no);
  window.open();
  if (const auto chosen = window.run()) params.serial_no = *chosen;
}

}  // namespace

MODCALL_SERVE(KSTP2211, 3, outside::Launched, detail_window)
