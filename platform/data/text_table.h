// Rows of text laid out for a person: under their headings, each column as
// wide as its widest value (in the columns the UTF-8 takes on a screen), two
// spaces apart, the headings underlined (the last one no further than the
// 80 columns of the window).
#pragma once

#include <string>
#include <vector>

namespace appdata {

[[nodiscard]] std::vector<std::string> text_table(
    const std::vector<std::string>& headings, const std::vector<std::vector<std::string>>& rows);

}  // namespace appdata
