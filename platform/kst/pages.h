// The screens of the query modules, in UTF-8.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modcall/appscreen/screen.h"
#include "modcall/common_area.h"
#include "modcall/outside/launched.h"
#include "platform/kst/answers.h"
#include "platform/kst/serial_details.h"
#include "platform/utility/shown_text.h"

namespace kst {

using outside::Layout;

// Values as every screen shows them; a value that is not there is "-".
// Text fields go to UTF-8 through `show` (trailing spaces dropped), which
// a screen may choose so that every byte shows.
using ShowBytes = std::string (*)(std::string_view field_bytes);

[[nodiscard]] std::string value_text(std::string_view field_bytes,
                                     ShowBytes show = &utility::shown);
// A one-letter code with its meaning, when it has one.
[[nodiscard]] std::string coded_text(const Chars<1>& code, std::span<const CodeMeaning> codes,
                                     ShowBytes show = &utility::shown);
// A detail's field as its look has it: a date as "15/01/2023" for
// "20230115", a code's digits as they are, a text, a coded value with its
// meaning.
[[nodiscard]] std::string detail_text(const outside::Detail& detail, std::string_view field_bytes,
                                      ShowBytes show = &utility::shown);

// The details of a record that holds them all (the cadastro's, or
// SCREEN-DATA's), in the table's order, as shown.
template <class Details>
[[nodiscard]] std::array<std::string, outside::detail_count> detail_texts(
    const Details& d, ShowBytes show = &utility::shown) {
  std::array<std::string, outside::detail_count> texts;
  std::size_t n = 0;
  outside::for_each_detail(d, [&](const outside::Detail& detail, const auto& field) {
    texts[n++] = detail_text(detail, field.view(), show);
  });
  return texts;
}

// A label and its value, the values of a page lined up.
[[nodiscard]] std::string labelled(std::string_view label, std::string_view value);

// The details, each under its label.
[[nodiscard]] std::vector<appscreen::Section::Value> detail_values(const SerialDetails& details);
// The number and its details, each under its label.
[[nodiscard]] std::vector<appscreen::Section::Value> serial_values(const Chars<15>& serial_no,
                                                                   const SerialDetails& details);

// The parameters an area carries in a layout, each under its label.
[[nodiscard]] std::vector<appscreen::Section::Value> param_values(const app::CommonArea& area,
                                                                  Layout layout);

// What a query module answers, by its identifier, from what its layout
// carries; `day` is today (AAAA-MM-DD), for the warranties.
[[nodiscard]] Answer answer_for(std::string_view id, const app::CommonArea& area,
                                std::string_view day);

// A query module's screen: its answer (its rows moved, not copied), or the
// message that the data cannot be reached; with `show_params`, also what it
// received (for developers, APP_QUERY_DEBUG=1).
[[nodiscard]] appscreen::Page query_page(std::string_view id, std::string_view title,
                                         const app::CommonArea& area, Answer answer,
                                         bool show_params);

// The text the message module holds for the cadastro that cannot be
// reached, in UTF-8.
[[nodiscard]] std::string unreachable_text();

}  // namespace kst
