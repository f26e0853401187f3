#include "platform/data/text_table.h"

#include <algorithm>

#include "modcall/cp1252.h"

namespace appdata {
namespace {

// The rule under the last column stops here, so that it does not wrap on a
// screen of the window's width when a value is longer.
constexpr std::size_t rule_end = 80;

}  // namespace

std::vector<std::string> text_table(const std::vector<std::string>& headings,
                                    const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths(headings.size());
  std::ranges::transform(headings, widths.begin(), cp1252::columns);
  for (const auto& row : rows)
    for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c)
      widths[c] = std::max(widths[c], cp1252::columns(row[c]));
  const auto line_of = [&](const std::vector<std::string>& values) {
    std::string line;
    for (std::size_t c = 0; c < values.size(); ++c) {
      line += values[c];
      if (c + 1 < values.size()) line.append(widths[c] + 2 - cp1252::columns(values[c]), ' ');
    }
    // Empty values at the end leave no spaces behind.
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  };
  std::vector<std::string> lines{line_of(headings)};
  std::string rule;
  std::size_t used = 0;
  for (std::size_t c = 0; c < widths.size(); ++c) {
    std::size_t width = widths[c];
    if (c + 1 == widths.size() && used + width > rule_end)
      width = std::max(cp1252::columns(headings[c]), rule_end > used ? rule_end - used : 0);
    for (std::size_t i = 0; i < width; ++i) rule += "─";
    if (c + 1 < widths.size()) rule += "  ";
    used += width + 2;
  }
  lines.push_back(rule);
  for (const auto& row : rows) lines.push_back(line_of(row));
  return lines;
}

}  // namespace appdata
