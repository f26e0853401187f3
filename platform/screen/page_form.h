// Pages laid out on a grid, for the back-ends that show a page as rows of
// text: the same rows on the terminal and in a script.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/screen/grid.h"

namespace appscreen {

// The grid a page is shown as; with items, they follow the lines numbered
// from 1, the highlighted one marked, and a click on one points at its
// number.
[[nodiscard]] Grid page_grid(const Page& page, const std::vector<std::string>& items = {},
                             std::size_t highlight = 0);
// The row of a page's grid on which item `index` stands.
[[nodiscard]] std::size_t item_row(const Page& page, std::size_t index);

}  // namespace appscreen
