// Pages as lines of text, for the back-ends that show a page as rows: the
// terminal lays them out for its width, a script prints them whole.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "modcall/appscreen/screen.h"

namespace appscreen {

// No width to fit: nothing is wrapped or cut.
inline constexpr std::size_t any_width = 0;

// The body of a page as lines: its lines, each wrapped as a paragraph with
// its indent kept, then its sections (heading, sentences, values, a blank
// line, the table), a blank line between one and the next. Within `width` columns, a long value or
// sentence wraps, and the columns of a table narrow (the widest first), a cell cut with "…".
[[nodiscard]] std::vector<std::string> page_body(const Page& page, std::size_t width = any_width);

// The same page with that body as its lines, and no sections.
[[nodiscard]] Page laid_out(const Page& page, std::size_t width = any_width);

}  // namespace appscreen
