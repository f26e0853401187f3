#include "platform/scrrun/window.h"

#include <algorithm>
#include <string>

#include "modcall/field.h"
#include "platform/scrrun/encoding.h"

namespace scrrun {
namespace {

using appscreen::Form;

// Every byte shows, control bytes included.
std::string shown_bytes(std::string_view bytes) {
  return visible(app::without_trailing_spaces(bytes));
}

bool zeros(std::string_view digits) {
  return std::ranges::all_of(digits, [](char c) { return c == '0'; });
}

// What a value shows of its field; `blank` for a field that holds nothing.
std::string value_text(DataView data, const Value& v, const std::string& blank) {
  const std::string_view bytes = field_of(data, v.field);
  std::string text;
  switch (v.shows) {
    case Value::Shows::text:
    case Value::Shows::coded:
      text = shown_bytes(bytes);
      break;
    case Value::Shows::code:
      if (!zeros(bytes)) text = shown_bytes(bytes);
      break;
    case Value::Shows::date:  // YYYYMMDD as DD/MM/YYYY
      if (!zeros(bytes))
        text = visible(std::string(bytes.substr(6, 2)) + "/" + std::string(bytes.substr(4, 2)) +
                       "/" + std::string(bytes.substr(0, 4)));
      break;
  }
  if (text.empty()) text = blank;
  if (v.shows == Value::Shows::coded) {
    const std::string_view code = app::without_trailing_spaces(bytes);
    for (const auto& m : v.meanings)
      if (m.code == code) text += " (" + m.meaning + ")";
  }
  if (v.beside) text += "  [" + shown_bytes(field_of(data, *v.beside)) + "]";
  return text;
}

// How many items each list of the set offers.
std::vector<std::size_t> item_counts(DataView data, const ScreenSet& set) {
  std::vector<std::size_t> counts;
  counts.reserve(set.lists.size());
  for (const List& list : set.lists) counts.push_back(item_count(data, list));
  return counts;
}

// The places of the file, with every row below a list moved down by as
// many rows as the list has items.
class Grid {
 public:
  Grid(const ScreenSet& set, const std::vector<std::size_t>& items) : set_(set), items_(items) {}
  [[nodiscard]] appscreen::Place at(const Place& p) const {
    std::size_t row = p.row;
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (p.row > set_.lists[i].at.row) row += items_[i];
    return {row, p.column};
  }

 private:
  const ScreenSet& set_;
  const std::vector<std::size_t>& items_;
};

Form::Text text_of(const Text& t, const Grid& grid) {
  static constexpr Form::Text::Kind kinds[] = {Form::Text::Kind::words, Form::Text::Kind::rule,
                                               Form::Text::Kind::heading, Form::Text::Kind::hint};
  Form::Text text{kinds[static_cast<std::size_t>(t.kind)], t.text, grid.at(t.at), t.width};
  if (!t.line.empty()) text.line = t.line;
  return text;
}

// A control as the file places and names it, with nothing of what
// SCREEN-DATA or the dialogue holds.
Form::Control laid_out(const ScreenSet& set, const Control& c, const Grid& grid) {
  switch (c.kind) {
    case Control::Kind::text:
      return text_of(set.texts[c.index], grid);
    case Control::Kind::entry: {
      const Entry& e = set.entries[c.index];
      return Form::Entry{.label = e.label,
                         .at = grid.at(e.at),
                         .value_column = e.value_column,
                         .width = e.field.width,
                         .action = std::string(word_of(ControlAction::type))};
    }
    case Control::Kind::list: {
      const List& l = set.lists[c.index];
      return Form::List{.label = l.label,
                        .at = grid.at(l.at),
                        .item_column = l.item_column,
                        .action = std::string(word_of(ControlAction::choose))};
    }
    case Control::Kind::group: {
      const Group& g = set.groups[c.index];
      Form::Group group;
      if (g.heading) group.heading = text_of(*g.heading, grid);
      group.values.reserve(g.values.size());
      for (const Value& v : g.values)
        group.values.push_back(
            {.label = v.label, .at = grid.at(v.at), .value_column = v.value_column});
      return group;
    }
    case Control::Kind::message:
      return Form::Message{.at = grid.at(set.message_at)};
    case Control::Kind::key: {
      const Key& k = set.keys[c.index];
      Form::Button button{"F" + std::to_string(k.number) + " " + k.words,
                          {appscreen::Key::Name::function, 0, k.number}};
      if (k.at) button.at = grid.at(*k.at);
      return button;
    }
  }
  return Form::Text{};
}

Form laid_out(const ScreenSet& set, const std::vector<std::size_t>& items) {
  const Grid grid(set, items);
  Form form;
  form.title = set.title;
  form.id = set.id;
  if (set.title_at) form.title_at = grid.at(*set.title_at);
  if (set.id_at) form.id_at = grid.at(*set.id_at);
  form.focus_look = {set.focus_marker, set.focus_reversed};
  form.controls.reserve(set.controls.size());
  for (const Control& c : set.controls) form.controls.push_back(laid_out(set, c, grid));
  return form;
}

// Whether `field` holds other bytes than it did in `before`, the data that
// the form was filled from last; always, for a form not filled yet.
bool changed(const std::optional<DataView>& before, DataView data, Bytes field) {
  return !before || field_of(*before, field) != field_of(data, field);
}

bool changed(const std::optional<DataView>& before, DataView data, const Value& v) {
  return changed(before, data, v.field) || (v.beside && changed(before, data, *v.beside));
}

// The control of a laid-out form that the set's control of that kind was
// laid out as; a get that cannot fail, so none that throws.
template <class Kind>
Kind& as(Form::Control& control) {
  return *std::get_if<Kind>(&control);
}

// What the controls of a laid-out form show now; of a form filled from
// `before`, only what its fields show again is converted again.
void fill(Form& form, DataView data, const Dialogue& dialogue,
          const std::optional<DataView>& before) {
  const ScreenSet& set = dialogue.set();
  form.focus.reset();
  for (std::size_t i = 0; i < set.controls.size(); ++i) {
    const Control& c = set.controls[i];
    if (c.kind == dialogue.focused().kind && c.index == dialogue.focused().index) form.focus = i;
    Form::Control& control = form.controls[i];
    switch (c.kind) {
      case Control::Kind::entry: {
        auto& entry = as<Form::Entry>(control);
        const Bytes field = set.entries[c.index].field;
        if (changed(before, data, field)) entry.value = shown_bytes(field_of(data, field));
        entry.invalid = dialogue.in_error(c.index);
        entry.cursor = dialogue.cursor();
        break;
      }
      case Control::Kind::list: {
        auto& list = as<Form::List>(control);
        const List& l = set.lists[c.index];
        list.current = dialogue.highlight(c.index);
        list.items.resize(item_count(data, l));
        for (std::size_t n = 0; n < list.items.size(); ++n)
          if (!before || item_text(*before, l, n) != item_text(data, l, n))
            list.items[n] = shown_bytes(item_text(data, l, n));
        break;
      }
      case Control::Kind::group: {
        auto& group = as<Form::Group>(control);
        const Group& g = set.groups[c.index];
        for (std::size_t n = 0; n < g.values.size(); ++n)
          if (changed(before, data, g.values[n]))
            group.values[n].value = value_text(data, g.values[n], g.blank);
        break;
      }
      case Control::Kind::message:
        as<Form::Message>(control).text = dialogue.message();
        break;
      case Control::Kind::text:
      case Control::Kind::key:
        break;
    }
  }
}

}  // namespace

Form window_form(DataView data, const Dialogue& dialogue) {
  Form form = laid_out(dialogue.set(), item_counts(data, dialogue.set()));
  fill(form, data, dialogue, std::nullopt);
  return form;
}

WindowForm::Shown::Shown(DataView d, const Dialogue& dialogue)
    : data(d.bytes()),
      focused(dialogue.focused()),
      cursor(dialogue.cursor()),
      message(dialogue.message()) {
  const ScreenSet& set = dialogue.set();
  highlights.reserve(set.lists.size());
  invalid.reserve(set.entries.size());
  for (std::size_t i = 0; i < set.lists.size(); ++i) highlights.push_back(dialogue.highlight(i));
  for (std::size_t i = 0; i < set.entries.size(); ++i) invalid.push_back(dialogue.in_error(i));
}

bool WindowForm::Shown::shows(DataView d, const Dialogue& dialogue) const {
  const Control& now = dialogue.focused();
  if (focused.kind != now.kind || focused.index != now.index || cursor != dialogue.cursor() ||
      message != dialogue.message() || data != d.bytes())
    return false;
  for (std::size_t i = 0; i < highlights.size(); ++i)
    if (highlights[i] != dialogue.highlight(i)) return false;
  for (std::size_t i = 0; i < invalid.size(); ++i)
    if (invalid[i] != dialogue.in_error(i)) return false;
  return true;
}

// The places stay while the lists keep their lengths, and the labels and
// words with them: only what the controls show is filled in again.
const Form& WindowForm::of(DataView data, const Dialogue& dialogue) {
  if (shown_ && set_ == &dialogue.set() && shown_->shows(data, dialogue)) return form_;
  auto items = item_counts(data, dialogue.set());
  std::optional<DataView> before;
  if (shown_) before.emplace(std::string_view(shown_->data));
  if (set_ != &dialogue.set() || items != items_) {
    form_ = laid_out(dialogue.set(), items);
    set_ = &dialogue.set();
    items_ = std::move(items);
    before.reset();
  }
  fill(form_, data, dialogue, before);
  shown_.emplace(data, dialogue);
  return form_;
}

}  // namespace scrrun
