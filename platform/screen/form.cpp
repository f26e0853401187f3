// Pages laid out as forms, the same rows on the terminal and in a script.
#include "platform/screen/modes.h"

namespace screen {
namespace {

constexpr std::size_t rows_above_lines = 2;  // the title and its rule

}  // namespace

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // A stray continuation byte or an impossible lead gets length 0 and ends up as U+FFFD.
    const std::size_t len = lead < 0x80         ? 1
                            : (lead >> 5) == 6  ? 2
                            : (lead >> 4) == 14 ? 3
                            : (lead >> 3) == 30 ? 4
                                                : 0;
    // The mask keeps the lead's payload bits: for C3 A7, 0x7F >> 2 leaves 3, and adding 0x27 gives
    // U+00E7.
    char32_t c = len == 1 ? lead : lead & (0x7F >> len);
    bool whole = len != 0 && i + len <= text.size();
    for (std::size_t k = 1; whole && k < len; ++k) {
      const auto cont = static_cast<unsigned char>(text[i + k]);
      whole = (cont & 0xC0) == 0x80;
      c = (c << 6) | (cont & 0x3F);
    }
    out += whole ? c : U'\uFFFD';
    // A broken sequence gives up one byte only, so a valid character right after it is still read.
    i += whole ? len : 1;
  }
  return out;
}

Form page_form(const Page& page, const std::vector<std::string>& items, std::size_t highlight) {
  Form form;
  form.rows.push_back(page.title);
  form.rows.emplace_back(decode_utf8(page.title).size(), '=');
  form.rows.insert(form.rows.end(), page.lines.begin(), page.lines.end());
  if (!items.empty()) form.rows.emplace_back();
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string number = std::to_string(i + 1);
    // Right-aligns to three columns; the size test keeps the subtraction from wrapping at 1000
    // items and beyond.
    number.insert(0, number.size() < 3 ? 3 - number.size() : 0, ' ');
    form.rows.push_back(number + "  " + items[i]);
    if (i == highlight)
      form.marks.push_back({form.rows.size() - 1, 0, decode_utf8(form.rows.back()).size()});
  }
  if (!page.keys.empty()) {
    form.rows.push_back(page.keys);
    form.footer = 1;
  }
  return form;
}

// Must follow the layout of page_form, the 1 being the empty row before the items: with two lines,
// item 0 is on row 5.
std::size_t item_row(const Page& page, std::size_t index) {
  return rows_above_lines + page.lines.size() + 1 + index;
}

}  // namespace screen
