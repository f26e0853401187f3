// Pages as lines of text: sentences wrapped, values beside their labels,
// tables in columns, all counted in the characters the screen shows.
#include "platform/screen/page_layout.h"

#include <algorithm>
#include <numeric>

#include "modcall/cp1252.h"

namespace appscreen {
namespace {

using Lines = std::vector<std::string>;

constexpr std::size_t gap = 2;  // between columns, and after a label
// To fit, the columns of words (names, problems, descriptions) narrow
// first, to a few characters, since a cut sentence still says something
// and a cut code does not; then every column, to fewer.
struct Narrowing {
  bool words_only;
  std::size_t least;
};
constexpr Narrowing narrowings[] = {{true, 6}, {false, 6}, {false, 3}};
constexpr std::string_view ellipsis = "…";

std::string utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) cp1252::append_utf8(out, c);
  return out;
}

// In `width` characters: a longer text cut, ending with "…", a shorter one
// filled up with spaces.
std::string fitted(std::string_view text, std::size_t width) {
  const std::size_t has = cp1252::columns(text);
  if (has > width) {
    if (width == 0) return {};
    const std::u32string wide = cp1252::decode_utf8(text);
    return utf8(std::u32string_view(wide).substr(0, width - 1)).append(ellipsis);
  }
  std::string out;
  out.reserve(text.size() + width - has);
  return out.append(text).append(width - has, ' ');
}

std::string without_trailing_spaces(std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// A sentence in lines of at most `width` characters, broken at spaces where
// it can be; its leading spaces start every line. Nothing is cut off.
Lines wrapped(std::string_view text, std::size_t width) {
  if (width == any_width || cp1252::columns(text) <= width) return {std::string(text)};
  const std::u32string wide = cp1252::decode_utf8(text);
  const std::size_t indent = std::min(wide.find_first_not_of(U' '), width - 1);
  const std::size_t room = width - indent;
  const std::string margin(indent, ' ');
  Lines lines;
  std::size_t at = indent;
  while (wide.size() - at > room) {
    std::size_t end = wide.rfind(U' ', at + room);
    if (end == std::u32string::npos || end <= at) end = at + room;  // one long word
    lines.push_back(margin + utf8(std::u32string_view(wide).substr(at, end - at)));
    at = end;
    while (at < wide.size() && wide[at] == U' ') ++at;
  }
  if (at < wide.size()) lines.push_back(margin + utf8(std::u32string_view(wide).substr(at)));
  return lines;
}

void append(Lines& to, Lines lines) { std::ranges::move(lines, std::back_inserter(to)); }

// Each label in a column as wide as the widest and a gap, no wider than
// half the width; each value beside it, wrapping under itself.
Lines value_lines(const std::vector<Section::Value>& values, std::size_t width) {
  std::size_t column = 0;
  for (const auto& v : values) column = std::max(column, cp1252::columns(v.label) + gap);
  if (width != any_width) column = std::min(column, std::max<std::size_t>(width / 2, gap + 1));
  Lines lines;
  for (const auto& v : values) {
    const std::string label = fitted(v.label, column - gap).append(gap, ' ');
    const std::size_t room =
        width == any_width ? any_width : std::max<std::size_t>(width - std::min(width, column), 1);
    Lines parts = wrapped(v.value, room);
    for (std::size_t i = 0; i < parts.size(); ++i)
      lines.push_back(
          without_trailing_spaces((i == 0 ? label : std::string(column, ' ')) + parts[i]));
  }
  return lines;
}

// Whether the row after `row` that stands no deeper than `depth` stands
// just there: the branch at that depth goes on below.
bool goes_on(const std::vector<Section::Row>& rows, std::size_t row, std::size_t depth) {
  for (std::size_t next = row + 1; next < rows.size(); ++next)
    if (rows[next].depth <= depth) return rows[next].depth == depth;
  return false;
}

// A tree's first cell, drawn under the rows it stands in.
std::string first_cell(const std::vector<Section::Row>& rows, std::size_t row) {
  const Section::Row& r = rows[row];
  std::string branches;
  for (std::size_t depth = 1; depth <= r.depth; ++depth) {
    const bool on = goes_on(rows, row, depth);
    if (depth < r.depth)
      branches += on ? "│  " : "   ";
    else
      branches += on ? "├─ " : "└─ ";
  }
  return branches + (r.cells.empty() ? std::string() : r.cells.front());
}

// Narrows the widest column that `may` narrow, a character at a time,
// until the columns take no more than `width` with their gaps or none of
// those is wider than `least`.
void narrow(std::vector<std::size_t>& widths, const std::vector<bool>& may, std::size_t width,
            std::size_t least) {
  std::size_t total = std::accumulate(widths.begin(), widths.end(), gap * (widths.size() - 1));
  while (total > width) {
    std::size_t widest = widths.size();
    for (std::size_t c = 0; c < widths.size(); ++c)
      if (may[c] && widths[c] > least && (widest == widths.size() || widths[c] > widths[widest]))
        widest = c;
    if (widest == widths.size()) return;
    --widths[widest];
    --total;
  }
}

// Whether each column holds words: a space in one of its cells, a tree's
// branches left out.
std::vector<bool> columns_of_words(const Section& section) {
  std::vector<bool> words(section.columns.size(), false);
  for (const auto& row : section.rows)
    for (std::size_t c = 0; c < row.cells.size() && c < words.size(); ++c)
      if (row.cells[c].find(' ') != std::string::npos) words[c] = true;
  return words;
}

// Each column as wide as its widest text; too wide for `width`, the widest
// column narrows first, in the order above. What still does not fit, the
// terminal cuts.
std::vector<std::size_t> column_widths(const Section& section,
                                       const std::vector<std::vector<std::string>>& table,
                                       std::size_t width) {
  std::vector<std::size_t> widths(table.front().size(), 0);
  for (const auto& cells : table)
    for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c)
      widths[c] = std::max(widths[c], cp1252::columns(cells[c]));
  if (width == any_width) return widths;
  const std::vector<bool> words = columns_of_words(section);
  const std::vector<bool> every(widths.size(), true);
  for (const auto& [words_only, least] : narrowings)
    narrow(widths, words_only ? words : every, width, least);
  return widths;
}

std::string table_line(const std::vector<std::string>& cells,
                       const std::vector<std::size_t>& widths) {
  std::string line;
  for (std::size_t c = 0; c < widths.size(); ++c) {
    if (c != 0) line.append(gap, ' ');
    line += fitted(c < cells.size() ? std::string_view(cells[c]) : std::string_view(), widths[c]);
  }
  return without_trailing_spaces(std::move(line));
}

// The headings, a rule under each, and a line a row.
Lines table_lines(const Section& section, std::size_t width) {
  std::vector<std::vector<std::string>> table{section.columns};
  for (std::size_t r = 0; r < section.rows.size(); ++r) {
    table.push_back(section.rows[r].cells);
    if (table.back().empty()) table.back().emplace_back();
    table.back().front() = first_cell(section.rows, r);
  }
  const std::vector<std::size_t> widths = column_widths(section, table, width);
  Lines lines{table_line(table.front(), widths)};
  std::string rule;
  for (std::size_t c = 0; c < widths.size(); ++c) {
    if (c != 0) rule.append(gap, ' ');
    for (std::size_t i = 0; i < widths[c]; ++i) rule += "─";
  }
  lines.push_back(rule);
  for (std::size_t r = 1; r < table.size(); ++r) lines.push_back(table_line(table[r], widths));
  return lines;
}

// The parts of a page, each a group of lines, in order.
std::vector<Lines> parts_of(const Page& page, std::size_t width) {
  std::vector<Lines> parts;
  if (!page.lines.empty()) {
    Lines text;
    for (const auto& line : page.lines) append(text, wrapped(line, width));
    parts.push_back(std::move(text));
  }
  for (const Section& section : page.sections) {
    Lines words;
    if (!section.heading.empty()) append(words, wrapped(section.heading, width));
    for (const auto& paragraph : section.paragraphs) append(words, wrapped(paragraph, width));
    append(words, value_lines(section.values, width));  // right under the heading
    if (!words.empty()) parts.push_back(std::move(words));
    if (!section.columns.empty()) parts.push_back(table_lines(section, width));
  }
  return parts;
}

}  // namespace

std::vector<std::string> page_body(const Page& page, std::size_t width) {
  Lines body;
  for (Lines& part : parts_of(page, width)) {
    if (!body.empty()) body.emplace_back();
    append(body, std::move(part));
  }
  return body;
}

Page laid_out(const Page& page, std::size_t width) {
  return Page{page.title, page_body(page, width), page.keys};
}

}  // namespace appscreen
