// Pages laid out on a grid, the same rows on the terminal and in a script.
#include "platform/screen/page_form.h"
#include "modcall/cp1252.h"

namespace appscreen {
namespace {

constexpr std::size_t rows_above_lines = 2;  // the title and its rule

}  // namespace

Grid page_grid(const Page& page, const std::vector<std::string>& items, std::size_t highlight) {
  Grid form;
  form.rows.push_back(page.title);
  form.rows.emplace_back(cp1252::columns(page.title), '=');
  form.rows.insert(form.rows.end(), page.lines.begin(), page.lines.end());
  if (!items.empty()) form.rows.emplace_back();
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string number = std::to_string(i + 1);
    number.insert(0, number.size() < 3 ? 3 - number.size() : 0, ' ');
    form.rows.push_back(number + "  " + items[i]);
    const Grid::Mark place{form.rows.size() - 1, 0, cp1252::columns(form.rows.back())};
    if (i == highlight) form.marks.push_back(place);
    form.spots.push_back({place, {Key::Name::point, 0, static_cast<int>(i + 1)}});
  }
  if (!page.keys.empty()) {
    form.rows.push_back(page.keys);
    form.footer = 1;
  }
  return form;
}

std::size_t item_row(const Page& page, std::size_t index) {
  return rows_above_lines + page.lines.size() + 1 + index;
}

}  // namespace appscreen
