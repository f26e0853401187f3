// Screens as rows of text, for the back-ends that show them on a grid of
// characters: the terminal and a script. A form is laid out here from its
// controls; a page (page_form.h) is laid out as such a grid too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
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
// keys, and the focused control marked as its focus look says.
[[nodiscard]] Grid grid_of(const Form& form);

// The grid of the form last laid out, laid out again only when the form
// differs from it: a form shown again unchanged costs one comparison.
class KeptGrid {
 public:
  [[nodiscard]] const Grid& of(const Form& form);

 private:
  std::optional<Form> form_;
  Grid grid_;
};

}  // namespace appscreen
