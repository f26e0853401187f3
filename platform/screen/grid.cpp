// Forms laid out on a grid of characters: each control drawn at the place
// its owner gave it, the same on the terminal and in a script.
#include "platform/screen/grid.h"

#include <algorithm>
#include <variant>

#include "modcall/cp1252.h"

namespace appscreen {
namespace {

// The grid being drawn: its rows a character at a time, and the rest as
// it is found.
class Drawing {
 public:
  // `text` from `at` on, over whatever stands there; the row grows to hold it.
  void put(Place at, std::string_view text) { put(at, cp1252::decode_utf8(text)); }
  void put(Place at, const std::u32string& text) {
    if (cells_.size() <= at.row) cells_.resize(at.row + 1);
    std::u32string& row = cells_[at.row];
    if (row.size() < at.column + text.size()) row.resize(at.column + text.size(), U' ');
    std::ranges::copy(text, row.begin() + static_cast<std::ptrdiff_t>(at.column));
  }

  Grid finished() && {
    for (const auto& row : cells_) {
      std::string& out = grid.rows.emplace_back();
      for (const char32_t c : row) cp1252::append_utf8(out, c);
    }
    return std::move(grid);
  }

  Grid grid;  // all but the rows, which come with finished()

 private:
  std::vector<std::u32string> cells_;
};

std::u32string repeated(std::string_view line, std::size_t width) {
  const std::u32string one = cp1252::decode_utf8(line);
  std::u32string out;
  while (!one.empty() && out.size() + one.size() <= width) out += one;
  return out;
}

// A label is followed by ":" on the grid.
std::string labelled(const std::string& label) { return label.empty() ? label : label + ":"; }

void draw(Drawing& d, const Form::Text& text) {
  using Kind = Form::Text::Kind;
  switch (text.kind) {
    case Kind::words:
    case Kind::hint:
      return d.put(text.at, text.text);
    case Kind::rule:
      return d.put(text.at, repeated(text.line, text.width));
    case Kind::heading: {
      std::u32string heading =
          repeated(text.line, 2) + U' ' + cp1252::decode_utf8(text.text) + U' ';
      if (heading.size() < text.width) heading += repeated(text.line, text.width - heading.size());
      return d.put(text.at, heading);
    }
  }
}

// Each control drawn as its kind is; `index` is its place among the
// form's controls, which a click on it carries.
struct Draw {
  Drawing& d;
  std::size_t index;
  bool focused;
  const Form::FocusLook& look;

  // The focused control: the marker at the start of its label's row, and
  // its value in reverse video.
  void show_focus(std::size_t row, std::optional<Grid::Mark> value) const {
    if (!focused) return;
    if (!look.marker.empty()) d.put({row, 0}, look.marker);
    if (look.reversed && value) d.grid.marks.push_back(*value);
  }

  void operator()(const Form::Text& text) const { draw(d, text); }

  void operator()(const Form::Entry& entry) const {
    const std::size_t row = entry.at.row;
    d.put(entry.at, labelled(entry.label));
    std::u32string value = cp1252::decode_utf8(entry.value);
    if (value.size() < entry.width) value.resize(entry.width, U' ');
    if (entry.value_column > 0) d.put({row, entry.value_column - 1}, "[");
    d.put({row, entry.value_column}, value + U']');
    const Grid::Mark cells{row, entry.value_column, entry.width};
    d.grid.spots.push_back({cells, {Key::Name::point, 0, 0, index}});
    show_focus(row, cells);
    if (focused) d.grid.cursor = Grid::Mark{row, entry.value_column + entry.cursor, 0};
  }

  void operator()(const Form::List& list) const {
    const std::size_t count = list.items.size();
    const std::string place =
        count > 0 ? " " + std::to_string(list.current + 1) + "/" + std::to_string(count) : "";
    d.put(list.at, labelled(list.label) + place);
    std::optional<Grid::Mark> current;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t row = list.at.row + 1 + i;
      const std::string number = (i == list.current ? "*" : " ") + std::to_string(i + 1);
      const std::size_t text_column =
          list.item_column + std::max<std::size_t>(4, number.size() + 1);
      d.put({row, list.item_column}, number);
      d.put({row, text_column}, list.items[i]);
      const Grid::Mark item{row, list.item_column,
                            text_column + cp1252::columns(list.items[i]) - list.item_column};
      d.grid.spots.push_back({item, {Key::Name::point, 0, static_cast<int>(i + 1), index}});
      if (i == list.current) current = item;
    }
    show_focus(list.at.row, current);
  }

  void operator()(const Form::Group& group) const {
    if (group.heading) draw(d, *group.heading);
    for (const auto& v : group.values) {
      d.put(v.at, labelled(v.label));
      d.put({v.at.row, v.value_column}, v.value);
    }
  }

  void operator()(const Form::Message& message) const { d.put(message.at, message.text); }

  void operator()(const Form::Button& button) const {
    if (!button.at) return;
    d.put(*button.at, button.words);
    d.grid.spots.push_back(
        {{button.at->row, button.at->column, cp1252::columns(button.words)}, button.key});
  }
};

}  // namespace

Grid grid_of(const Form& form) {
  Drawing d;
  if (form.title_at) d.put(*form.title_at, form.title);
  if (form.id_at) d.put(*form.id_at, form.id);
  for (std::size_t i = 0; i < form.controls.size(); ++i)
    std::visit(Draw{d, i, form.focus == i, form.focus_look}, form.controls[i]);
  return std::move(d).finished();
}

std::optional<Key> Grid::click(std::size_t row, std::size_t column) const {
  for (const auto& [place, key] : spots) {
    if (place.row != row || column < place.column || column >= place.column + place.width) continue;
    Key clicked = key;
    if (clicked.name == Key::Name::point) clicked.ch = static_cast<char32_t>(column - place.column);
    return clicked;
  }
  return std::nullopt;
}

const Grid& KeptGrid::of(const Form& form) {
  if (form_ && *form_ == form) return grid_;
  grid_ = grid_of(form);
  form_ = form;
  return grid_;
}

}  // namespace appscreen
