// Screens as rows of text, for the back-ends that show them on a grid of
// characters: the terminal and a script. A form is laid out here from its
// controls; a page (page_form.h) is laid out as such a grid too.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modcall/appscreen/screen.h"

namespace appscreen {

// Rows of UTF-8 text from the top, the last `footer` of them kept at the
// bottom of a taller terminal (and drawn over the rows above on a shorter
// one). Marks are shown in reverse video; the cursor shows only where
// given. Columns count characters.
struct Grid {
  struct Mark {
    std::size_t row;
    std::size_t column;
    std::size_t width;
  };
  std::vector<std::string> rows;
  std::size_t footer = 0;
  std::vector<Mark> marks;
  std::optional<Mark> cursor;  // width unused
  // Where a click (on a terminal with a mouse) acts as a key; a click on
  // a spot of Key::Name::point carries in `ch` how far into it it fell.
  struct Spot {
    Mark place;
    Key key;
  };
  std::vector<Spot> spots;

  // The key of a click at `row` and `column`; nothing off every spot.
  [[nodiscard]] std::optional<Key> click(std::size_t row, std::size_t column) const;
};

// The form drawn on a grid: every control at its place, later controls over
// earlier ones where they meet, the spots of its entries, list items and
// keys, and the focused control marked as its focus look says. Words that
// stand on a row by themselves (keys, words, hints, the title and the
// identifier) keep their order along it and one space at least between
// them: one that would run into the one before it is pushed right past it,
// and a row that grows past the width is one that does not fit.
[[nodiscard]] Grid grid_of(const Form& form);

// UTF-8 texts that are not ASCII as the characters of a grid (an ASCII
// text is its own characters). The texts of a window come back on every
// screen (its labels, its options, the meanings of its codes), so each one
// is decoded once. They are kept one after another, and their characters
// likewise, found by the hash of the text, computed once a text; two texts
// of one hash take each other's place.
class DecodedTexts {
 public:
  // Valid until the next call.
  [[nodiscard]] std::u32string_view of(std::string_view text);

 private:
  struct Known {
    std::size_t hash;
    std::size_t text_at;
    std::size_t text_size;
    std::size_t characters_at;
    std::size_t characters_size;
  };
  std::string texts_;
  std::u32string characters_;
  // In the order of their hashes: a window's few dozen texts are found by
  // a binary search and added with no allocation of their own.
  std::vector<Known> known_;
};

// The grid's rows a character at a time, all in one block of room: each
// row takes as many characters of it as a screen is wide, and the block is
// laid out anew, wider, for a row that grows past them. The room past what
// the rows hold is never read, and is not filled in when taken.
class CellRows {
 public:
  // As many rows as `count`; those kept hold what they held.
  void resize(std::size_t count);
  void clear(std::size_t row) { sizes_[row] = 0; }
  // The characters of `row`, at least `columns` of them: what it held, and
  // spaces past that.
  [[nodiscard]] char32_t* at_least(std::size_t row, std::size_t columns);
  [[nodiscard]] std::u32string_view row(std::size_t row) const {
    return {characters_.get() + row * width_, sizes_[row]};
  }

 private:
  // Room for `rows` rows of `width` characters, with what the rows held.
  void lay_out(std::size_t rows, std::size_t width);

  std::size_t width_ = 80;
  std::size_t room_ = 0;  // in rows
  std::unique_ptr<char32_t[]> characters_;
  std::vector<std::size_t> sizes_;
};

// Which rows a drawing takes, or which controls, a flag each: a byte, as
// they are read at every text put, where the packed bits of a
// std::vector<bool> cost several instructions each.
using Flags = std::vector<char>;

// The grid of the form last laid out, kept from one form to the next. A
// form that differs from the last only in what its owner fills in (the
// values of its entries, lists, groups and message, and the focus) has only
// the rows of those controls drawn again; any other change lays it out anew.
// A form shown again unchanged costs one comparison.
class KeptGrid {
 public:
  [[nodiscard]] const Grid& of(const Form& form);

 private:
  // What a control has put on the grid besides its characters.
  struct Drawn {
    std::vector<Grid::Spot> spots;
    std::optional<Grid::Mark> mark;
    std::optional<Grid::Mark> cursor;
  };

  const Grid& laid_out(const Form& form);
  // Draws again the rows open in `open_`, and with them every control that
  // has changed or stands on one of them.
  void draw(const Form& form);

  std::optional<Form> form_;
  // Where the words of the title, the identifier and each control start,
  // once pushed apart on their rows.
  std::optional<Place> title_at_;
  std::optional<Place> id_at_;
  std::vector<Place> words_at_;
  DecodedTexts texts_;
  CellRows cells_;
  std::vector<Drawn> drawn_;  // of each control
  // Kept from one drawing to the next for their room: the rows to draw
  // again, and which controls have changed since the last drawing.
  Flags open_;
  Flags changed_;
  Grid grid_;
};

}  // namespace appscreen
