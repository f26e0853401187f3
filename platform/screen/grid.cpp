// Forms laid out on a grid of characters: each control drawn at the place
// its owner gave it, the same on the terminal and in a script.
#include "platform/screen/grid.h"

#include <algorithm>
#include <functional>
#include <tuple>
#include <variant>

#include "modcall/cp1252.h"

namespace appscreen {
namespace {

// The grid's rows a character at a time, of which only the rows open to
// drawing take any: the others keep what they hold.
class Cells {
 public:
  Cells(CellRows& rows, const Flags& open, DecodedTexts& texts)
      : rows_(rows), open_(open), texts_(texts) {}

  [[nodiscard]] bool open(std::size_t row) const { return row < open_.size() && open_[row]; }

  // `text` from `at` on, over whatever stands there; the row grows to hold
  // it. The column after it, on an open row or not. An ASCII text is its
  // own characters, and goes in with no decoding.
  std::size_t put(Place at, std::string_view text) {
    if (cp1252::is_ascii(text)) return put_characters(at, text);
    return put_characters(at, texts_.of(text));
  }
  // `one` again and again from `at`, as many whole times as `width` columns
  // hold. The column after them.
  std::size_t repeat(Place at, std::string_view one, std::size_t width) {
    const std::u32string characters = decoded(one);
    const std::size_t times = characters.empty() ? 0 : width / characters.size();
    const std::size_t columns = times * characters.size();
    if (open(at.row)) {
      char32_t* to = row_for(at, columns);
      if (characters.size() == 1)  // the lines of rules and headings: one character, filled
        std::fill_n(to, columns, characters.front());
      else
        for (std::size_t i = 0; i < times; ++i) to = std::ranges::copy(characters, to).out;
    }
    return at.column + columns;
  }
  // Spaces over `width` columns from `at`.
  void blank(Place at, std::size_t width) {
    if (!open(at.row)) return;
    std::fill_n(row_for(at, width), width, U' ');
  }

 private:
  [[nodiscard]] std::u32string decoded(std::string_view text) {
    if (cp1252::is_ascii(text)) return {text.begin(), text.end()};
    return std::u32string(texts_.of(text));
  }

  template <class Characters>
  std::size_t put_characters(Place at, const Characters& text) {
    if (open(at.row)) std::ranges::copy(text, row_for(at, text.size()));
    return at.column + text.size();
  }
  // Where `at` is on its row, which takes `width` columns from there.
  char32_t* row_for(Place at, std::size_t width) {
    return rows_.at_least(at.row, at.column + width) + at.column;
  }

  CellRows& rows_;
  const Flags& open_;
  DecodedTexts& texts_;
};

// Calls `on` with each row that the control draws on.
template <class On>
void each_row(const Form::Control& control, On on) {
  if (const auto* text = std::get_if<Form::Text>(&control)) return on(text->at.row);
  if (const auto* entry = std::get_if<Form::Entry>(&control)) return on(entry->at.row);
  if (const auto* list = std::get_if<Form::List>(&control)) {
    for (std::size_t i = 0; i <= list->items.size(); ++i) on(list->at.row + i);
    return;
  }
  if (const auto* group = std::get_if<Form::Group>(&control)) {
    if (group->heading) on(group->heading->at.row);
    for (const auto& v : group->values) on(v.at.row);
    return;
  }
  if (const auto* message = std::get_if<Form::Message>(&control)) return on(message->at.row);
  if (const auto* button = std::get_if<Form::Button>(&control); button && button->at)
    on(button->at->row);
}

void open_row(std::size_t row, Flags& rows) {
  if (rows.size() <= row) rows.resize(row + 1);
  rows[row] = true;
}

void open_rows(const Form::Control& control, Flags& rows) {
  each_row(control, [&](std::size_t row) { open_row(row, rows); });
}

// The rows on which a list or a group that stays in its place shows
// something else: those of the items and values that differ, and of the
// label that tells the current item.
bool open_changed_rows(const Form::List& was, const Form::List& is, Flags& rows) {
  if (was.label != is.label || was.at != is.at || was.item_column != is.item_column ||
      was.items.size() != is.items.size())
    return false;
  if (was.current != is.current) open_row(is.at.row, rows);
  for (std::size_t i = 0; i < is.items.size(); ++i)
    if (was.items[i] != is.items[i] || (i == was.current) != (i == is.current))
      open_row(is.at.row + 1 + i, rows);
  return true;
}

bool open_changed_rows(const Form::Group& was, const Form::Group& is, Flags& rows) {
  if (was.values.size() != is.values.size()) return false;
  if (was.heading != is.heading) {
    if (was.heading) open_row(was.heading->at.row, rows);
    if (is.heading) open_row(is.heading->at.row, rows);
  }
  for (std::size_t i = 0; i < is.values.size(); ++i)
    if (was.values[i] != is.values[i]) {
      open_row(was.values[i].at.row, rows);
      open_row(is.values[i].at.row, rows);
    }
  return true;
}

template <class Control>
bool open_changed_rows_of(const Form::Control& was, const Form::Control& is, Flags& rows) {
  const auto* before = std::get_if<Control>(&was);
  const auto* now = std::get_if<Control>(&is);
  return before != nullptr && now != nullptr && open_changed_rows(*before, *now, rows);
}

// The rows on which a control that has changed may show something else.
void open_changed_rows(const Form::Control& was, const Form::Control& is, Flags& rows) {
  if (open_changed_rows_of<Form::List>(was, is, rows) ||
      open_changed_rows_of<Form::Group>(was, is, rows))
    return;
  open_rows(was, rows);
  open_rows(is, rows);
}

// The row that shows which control has the focus: that of its label.
void open_focus_row(const Form::Control& control, Flags& rows) {
  if (const auto* entry = std::get_if<Form::Entry>(&control)) return open_row(entry->at.row, rows);
  if (const auto* list = std::get_if<Form::List>(&control)) return open_row(list->at.row, rows);
  open_rows(control, rows);
}

// How many rows the form takes: down to the lowest one drawn on.
std::size_t rows_of(const Form& form) {
  std::size_t rows = 0;
  const auto take = [&](std::size_t row) { rows = std::max(rows, row + 1); };
  if (form.title_at) take(form.title_at->row);
  if (form.id_at) take(form.id_at->row);
  for (const auto& control : form.controls) each_row(control, take);
  return rows;
}

// Where the control's words start as its owner places them: of a key and
// of a text, which are drawn at their place.
Place place_of(const Form::Control& control) {
  if (const auto* button = std::get_if<Form::Button>(&control); button && button->at)
    return *button->at;
  if (const auto* text = std::get_if<Form::Text>(&control)) return text->at;
  return {};
}

// Words that stand on their row by themselves: keys, and texts that are no
// line.
const std::string* words_of(const Form::Control& control) {
  if (const auto* button = std::get_if<Form::Button>(&control); button && button->at)
    return &button->words;
  if (const auto* text = std::get_if<Form::Text>(&control))
    if (text->kind == Form::Text::Kind::words || text->kind == Form::Text::Kind::hint)
      return &text->text;
  return nullptr;
}

// Along each row, the words in the order of their columns, each pushed
// right past the one before it where it would run into it, with one space.
class WordsInARow {
 public:
  // The words' texts are decoded into `texts`, where drawing them finds them.
  explicit WordsInARow(DecodedTexts& texts) : texts_(texts) {}

  void add(Place& at, const std::string& words) {
    if (words.empty()) return;
    const std::size_t width = cp1252::is_ascii(words) ? words.size() : texts_.of(words).size();
    words_.push_back({&at, width, words_.size()});
  }

  // Words at one place keep the order they came in, as a stable sort
  // would keep them, with no buffer of its own to take.
  void push_apart() {
    std::ranges::sort(words_, {},
                      [](const Words& w) { return std::tuple(w.at->row, w.at->column, w.order); });
    for (std::size_t i = 1; i < words_.size(); ++i) {
      const Words& before = words_[i - 1];
      Place& at = *words_[i].at;
      if (at.row == before.at->row)
        at.column = std::max(at.column, before.at->column + before.width + 1);
    }
  }

 private:
  struct Words {
    Place* at;
    std::size_t width;
    std::size_t order;  // among the words added
  };
  DecodedTexts& texts_;
  std::vector<Words> words_;
};

// A label is followed by ":" on the grid; the column after them.
std::size_t put_label(Cells& cells, Place at, std::string_view label) {
  const std::size_t end = cells.put(at, label);
  return label.empty() ? end : cells.put({at.row, end}, ":");
}

void draw(Cells& cells, const Form::Text& text, Place at) {
  if (!cells.open(at.row)) return;
  using Kind = Form::Text::Kind;
  switch (text.kind) {
    case Kind::words:
    case Kind::hint:
      cells.put(at, text.text);
      break;
    case Kind::rule:
      cells.repeat(at, text.line, text.width);
      break;
    case Kind::heading: {
      std::size_t end = cells.repeat(at, text.line, 2);
      end = cells.put({at.row, end}, " ");
      end = cells.put({at.row, end}, text.text);
      end = cells.put({at.row, end}, " ");
      if (const std::size_t drawn = end - at.column; drawn < text.width)
        cells.repeat({at.row, end}, text.line, text.width - drawn);
      break;
    }
  }
}

// Each control drawn as its kind is, its characters on the open rows alone;
// `index` is its place among the form's controls, which a click on it
// carries, and `words_at` where its words start on their row.
struct Draw {
  Cells& cells;
  // What it puts on the grid besides its characters, the spots as it last
  // drew them until it draws them again.
  std::vector<Grid::Spot>& spots;
  std::optional<Grid::Mark>& mark;
  std::optional<Grid::Mark>& cursor;
  std::size_t index;
  Place words_at;
  bool focused;
  const Form::FocusLook& look;

  // The focused control: the marker at the start of its label's row, and
  // its value in reverse video.
  void show_focus(std::size_t row, std::optional<Grid::Mark> value) const {
    if (!focused) return;
    if (!look.marker.empty()) cells.put({row, 0}, look.marker);
    if (look.reversed && value) mark = *value;
  }

  void operator()(const Form::Text& text) const { draw(cells, text, words_at); }

  void operator()(const Form::Entry& entry) const {
    const std::size_t row = entry.at.row;
    if (cells.open(row)) {
      put_label(cells, entry.at, entry.label);
      if (entry.value_column > 0) cells.put({row, entry.value_column - 1}, "[");
      // The value filled up with spaces to its width, or past it when longer.
      const std::size_t end = cells.put({row, entry.value_column}, entry.value);
      const std::size_t bracket = std::max(end, entry.value_column + entry.width);
      cells.blank({row, end}, bracket - end);
      cells.put({row, bracket}, "]");
    }
    const Grid::Mark value{row, entry.value_column, entry.width};
    spots.assign(1, {value, {Key::Name::point, 0, 0, index}});
    show_focus(row, value);
    if (focused) cursor = Grid::Mark{row, entry.value_column + entry.cursor, 0};
  }

  void operator()(const Form::List& list) const {
    const std::size_t count = list.items.size();
    if (cells.open(list.at.row)) {
      const std::size_t end = put_label(cells, list.at, list.label);
      if (count > 0)
        cells.put({list.at.row, end},
                  " " + std::to_string(list.current + 1) + "/" + std::to_string(count));
    }
    // An item that changes opens its row: on the others, the items and
    // their spots stand as they were drawn.
    spots.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t row = list.at.row + 1 + i;
      if (!cells.open(row)) continue;
      const std::string number = (i == list.current ? "*" : " ") + std::to_string(i + 1);
      const std::size_t text_column =
          list.item_column + std::max<std::size_t>(4, number.size() + 1);
      cells.put({row, list.item_column}, number);
      const std::size_t end = cells.put({row, text_column}, list.items[i]);
      spots[i] = {{row, list.item_column, end - list.item_column},
                  {Key::Name::point, 0, static_cast<int>(i + 1), index}};
    }
    show_focus(list.at.row,
               list.current < count ? std::optional(spots[list.current].place) : std::nullopt);
  }

  void operator()(const Form::Group& group) const {
    if (group.heading) draw(cells, *group.heading, group.heading->at);
    for (const auto& v : group.values) {
      if (!cells.open(v.at.row)) continue;
      put_label(cells, v.at, v.label);
      cells.put({v.at.row, v.value_column}, v.value);
    }
  }

  void operator()(const Form::Message& message) const { cells.put(message.at, message.text); }

  void operator()(const Form::Button& button) const {
    if (!button.at) return;
    const std::size_t end = cells.put(words_at, button.words);
    spots.assign(1, {{words_at.row, words_at.column, end - words_at.column}, button.key});
  }
};

// Whether `now` may be `before` with only what the owner fills in changed:
// the same number of controls, of the same kinds, under the same title and
// look.
bool same_frame(const Form& before, const Form& now) {
  if (before.title != now.title || before.id != now.id || before.title_at != now.title_at ||
      before.id_at != now.id_at || before.focus_look != now.focus_look ||
      before.controls.size() != now.controls.size())
    return false;
  for (std::size_t i = 0; i < now.controls.size(); ++i)
    if (before.controls[i].index() != now.controls[i].index()) return false;
  return true;
}

// Whether the owner fills the control in as the form goes on: texts and
// keys are the form's layout.
bool filled_in(const Form::Control& control) {
  return !std::holds_alternative<Form::Text>(control) &&
         !std::holds_alternative<Form::Button>(control);
}

}  // namespace

std::u32string_view DecodedTexts::of(std::string_view text) {
  // A window's texts take far fewer bytes: past `most`, values that keep
  // changing have filled it. Short of it, they fit in the room taken at
  // first, and so do the few dozen of them.
  constexpr std::size_t most = std::size_t{64} * 1024;
  constexpr std::size_t room = 1024;
  constexpr std::size_t room_for_texts = 64;
  if (texts_.capacity() < room) {
    texts_.reserve(room);
    characters_.reserve(room);
    known_.reserve(room_for_texts);
  }
  const auto characters_of = [&](const Known& known) {
    return std::u32string_view(characters_).substr(known.characters_at, known.characters_size);
  };
  const std::size_t hash = std::hash<std::string_view>{}(text);
  auto known = std::ranges::lower_bound(known_, hash, {}, &Known::hash);
  const bool found = known != known_.end() && known->hash == hash;
  if (found && std::string_view(texts_).substr(known->text_at, known->text_size) == text)
    return characters_of(*known);
  const Known added{hash, texts_.size(), text.size(), characters_.size(), 0};
  if (texts_.size() >= most) {
    texts_.clear();
    characters_.clear();
    known_.assign(1, {hash, 0, text.size(), 0, 0});
    known = known_.begin();
  } else if (found) {  // another text of the same hash gives up its place
    *known = added;
  } else {
    known = known_.insert(known, added);
  }
  texts_.append(text);
  cp1252::decode_utf8(text, characters_);
  known->characters_size = characters_.size() - known->characters_at;
  return characters_of(*known);
}

void CellRows::resize(std::size_t count) {
  if (count > room_) lay_out(count, width_);
  sizes_.resize(count);
}

char32_t* CellRows::at_least(std::size_t row, std::size_t columns) {
  if (columns > width_) lay_out(room_, columns);
  char32_t* const characters = characters_.get() + row * width_;
  if (std::size_t& size = sizes_[row]; size < columns) {
    std::fill(characters + size, characters + columns, U' ');
    size = columns;
  }
  return characters;
}

void CellRows::lay_out(std::size_t rows, std::size_t width) {
  auto characters = std::make_unique_for_overwrite<char32_t[]>(rows * width);
  for (std::size_t r = 0; r < sizes_.size(); ++r)
    std::ranges::copy(row(r), characters.get() + r * width);
  characters_ = std::move(characters);
  room_ = rows;
  width_ = width;
}

Grid grid_of(const Form& form) {
  KeptGrid kept;
  return kept.of(form);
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
  if (!form_ || !same_frame(*form_, form)) return laid_out(form);
  const std::size_t count = form.controls.size();
  open_.assign(open_.size(), false);  // as many rows as the last drawing, most of the time
  changed_.assign(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    const auto& was = form_->controls[i];
    const auto& is = form.controls[i];
    if (was == is) continue;
    if (!filled_in(is)) return laid_out(form);
    changed_[i] = true;
    open_changed_rows(was, is, open_);
  }
  if (form_->focus != form.focus)
    for (const auto focus : {form_->focus, form.focus})
      if (focus && *focus < count) {
        changed_[*focus] = true;
        open_focus_row(form.controls[*focus], open_);
      }
  if (std::ranges::find(changed_, true) == changed_.end()) return grid_;
  draw(form);
  for (std::size_t i = 0; i < count; ++i)
    if (changed_[i]) form_->controls[i] = form.controls[i];
  form_->focus = form.focus;
  return grid_;
}

const Grid& KeptGrid::laid_out(const Form& form) {
  WordsInARow words(texts_);
  title_at_ = form.title_at;
  id_at_ = form.id_at;
  if (title_at_) words.add(*title_at_, form.title);
  if (id_at_) words.add(*id_at_, form.id);
  words_at_.clear();
  for (const auto& control : form.controls) words_at_.push_back(place_of(control));
  for (std::size_t i = 0; i < form.controls.size(); ++i)
    if (const std::string* text = words_of(form.controls[i])) words.add(words_at_[i], *text);
  words.push_apart();
  drawn_.assign(form.controls.size(), {});
  open_.assign(rows_of(form), true);
  changed_.assign(form.controls.size(), true);
  draw(form);
  form_ = form;
  return grid_;
}

void KeptGrid::draw(const Form& form) {
  const std::size_t count = rows_of(form);
  open_.resize(count);
  cells_.resize(count);
  grid_.rows.resize(count);
  for (std::size_t r = 0; r < count; ++r)
    if (open_[r]) cells_.clear(r);

  Cells cells(cells_, open_, texts_);
  if (title_at_) cells.put(*title_at_, form.title);
  if (id_at_) cells.put(*id_at_, form.id);
  for (std::size_t i = 0; i < form.controls.size(); ++i) {
    const auto& control = form.controls[i];
    bool on_open_row = false;
    each_row(control, [&](std::size_t row) { on_open_row = on_open_row || cells.open(row); });
    if (!changed_[i] && !on_open_row) continue;
    Drawn& drawn = drawn_[i];
    drawn.mark.reset();
    drawn.cursor.reset();
    std::visit(Draw{cells, drawn.spots, drawn.mark, drawn.cursor, i, words_at_[i], form.focus == i,
                    form.focus_look},
               control);
  }

  for (std::size_t r = 0; r < count; ++r)
    if (open_[r]) {
      grid_.rows[r].clear();
      cp1252::append_utf8(grid_.rows[r], cells_.row(r));
    }
  grid_.spots.clear();
  grid_.marks.clear();
  grid_.cursor.reset();
  for (const auto& drawn : drawn_) {
    grid_.spots.insert(grid_.spots.end(), drawn.spots.begin(), drawn.spots.end());
    if (drawn.mark) grid_.marks.push_back(*drawn.mark);
    if (drawn.cursor) grid_.cursor = drawn.cursor;
  }
}

}  // namespace appscreen
