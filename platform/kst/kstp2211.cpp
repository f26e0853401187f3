// KSTP2211: the detail window. Shows the details of the number it received
// and lets the user pick another number of the cadastro, which it hands back
// where it received the number.
//
// A cadastro may hold millions of numbers: the list is a stretch of them
// around the number the window holds, read by the index, with an entry
// before and after it that moves the stretch when there are more, and a
// search that opens the list where the beginning of a number typed stands.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "modcall/cp1252.h"
#include "modcall/outside/launched.h"
#include "platform/kst/pages.h"

namespace {

using kst::SerialRecord;
using Records = std::vector<SerialRecord>;

// How many numbers the list shows on each side of where it stands, when
// there are as many on both sides.
constexpr std::size_t half = 20;

constexpr std::string_view search_item = "Procurar um número… (digite o começo)";
constexpr std::string_view earlier_item = "… números anteriores (escolha para ver)";
constexpr std::string_view later_item = "… mais números seguintes (escolha para ver)";

constexpr std::string_view search_title = "Procurar Número de Série";
constexpr std::string_view search_keys =
    "Digite o começo do número   Enter: procurar   Esc: voltar";
// The action that gives the search's field its whole text.
constexpr std::string_view type_action = "type";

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

// What an item of the list does: picks a number, or moves the stretch.
enum class Move { none, search, earlier, later };

// The list's items: the numbers, between the entries that move the stretch,
// and first, when the cadastro is larger than the stretch, the search.
struct Items {
  std::vector<std::string> texts;
  std::size_t first_number = 0;  // the item of records[0]

  [[nodiscard]] Move move_of(std::size_t item, const Stretch& s) const {
    if (item < first_number) {
      if (item == 0) return Move::search;
      return Move::earlier;
    }
    return item - first_number < s.records.size() ? Move::none : Move::later;
  }
};

Items items_of(const Stretch& s) {
  Items items;
  if (s.more_before || s.more_after) items.texts.emplace_back(search_item);
  if (s.more_before) items.texts.emplace_back(earlier_item);
  items.first_number = items.texts.size();
  auto numbers = kst::serial_items(s.records);
  items.texts.insert(items.texts.end(), std::make_move_iterator(numbers.begin()),
                     std::make_move_iterator(numbers.end()));
  if (s.more_after) items.texts.emplace_back(later_item);
  return items;
}

// The item on which the list opens: the number `key`, or the first after it.
std::size_t item_at(const Stretch& s, const Items& items, const std::string& key) {
  std::size_t at = 0;
  while (at + 1 < s.records.size() && appdata::param(s.records[at].serial_no) < key) ++at;
  return at + items.first_number;
}

// The search's form: the beginning of a number, typed.
appscreen::Form search_form(const std::string& typed) {
  using appscreen::Form;
  Form form;
  form.title = search_title;
  form.id = "KSTP2211";
  form.title_at = appscreen::Place{0, 0};
  form.controls = {
      Form::Text{Form::Text::Kind::rule, "", {1, 0}, cp1252::columns(search_title), "="},
      Form::Entry{.label = "Começo do número",
                  .at = {3, 0},
                  .value_column = 19,
                  .value = typed,
                  .width = app::Chars<15>::width,
                  .action = std::string(type_action),
                  .cursor = typed.size()},
      Form::Text{Form::Text::Kind::hint, std::string(search_keys), {5, 0}},
      Form::Button{.words = "Enter Procurar", .key = {appscreen::Key::Name::enter}},
      Form::Button{.words = "Esc Voltar", .key = {appscreen::Key::Name::escape}},
  };
  form.focus = 1;  // the entry
  return form;
}

// What a number is written with, small letters made capitals; false for a
// character that has no place in one.
bool serial_character(char32_t ch, std::string& into) {
  const char32_t capital = ch >= U'a' && ch <= U'z' ? ch - U'a' + U'A' : ch;
  if (capital > 0x7f || !kst::serial_char(static_cast<char>(capital))) return false;
  if (into.size() == app::Chars<15>::width) return false;
  into += static_cast<char>(capital);
  return true;
}

// The beginning of a number that the user types: on the terminal key by key,
// in a script or a browser as the field's whole text; nothing when they
// leave without searching.
std::optional<std::string> typed_search() {
  std::string typed;
  for (;;) {
    const appscreen::Input input = appscreen::next_input(search_form(typed));
    using Kind = appscreen::Input::Kind;
    using Name = appscreen::Key::Name;
    if (input.kind == Kind::action && input.action == type_action) {
      std::string text;
      for (const char32_t ch : cp1252::decode_utf8(input.text))
        if (!serial_character(ch, text)) appscreen::beep();
      typed = text;
      continue;
    }
    if (input.kind != Kind::key) {
      if (input.kind != Kind::end && input.kind != Kind::back)
        appscreen::refuse(input, "\"type TEXT\", \"key enter\" or \"key esc\" for the search");
      return std::nullopt;
    }
    const appscreen::Key& key = input.key;
    if (key.name == Name::enter) return typed;
    if (key.name == Name::escape || (key.name == Name::function && key.number == 10))
      return std::nullopt;
    if (key.name == Name::backspace && !typed.empty())
      typed.pop_back();
    else if (key.name == Name::character && !serial_character(key.ch, typed))
      appscreen::beep();
  }
}

// The page's lines speak of the number the window holds, found on its own
// so that they stay when the stretch moves away from it.
kst::SerialList current_of(const app::Chars<15>& serial_no) {
  if (kst::form_of(serial_no) != kst::SerialForm::well_formed) return Records{};
  const auto found = appdata::find_serial(serial_no);
  if (!found) return app::Failure{found.error()};
  return *found ? Records{**found} : Records{};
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
    const Items items = items_of(*stretch);
    const auto chosen = appscreen::choose(page, items.texts, item_at(*stretch, items, key));
    if (!chosen) return;
    switch (items.move_of(*chosen, *stretch)) {
      case Move::search:
        if (auto typed = typed_search()) key = std::move(*typed);
        break;
      case Move::earlier:
        key = key_before(stretch->records);
        break;
      case Move::later:
        key = key_after(stretch->records);
        break;
      case Move::none:
        params.serial_no = stretch->records[*chosen - items.first_number].serial_no;
        return;
    }
  }
}

}  // namespace

MODCALL_SERVE(KSTP2211, 3, outside::Launched, detail_window)
