// The screens of the detail window and the query modules, in UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/common_area.h"
#include "outside/launched.h"
#include "platform/kst/sample_data.h"
#include "platform/screen/screen.h"

namespace kst {

using outside::Layout;

// "15/01/2023" for "20230115"; "-" for zeros.
[[nodiscard]] std::string date_text(const Digits<8>& date);

// The ten details, one labelled line each.
[[nodiscard]] std::vector<std::string> detail_lines(const SerialDetails& details);

// The parameters an area carries in a layout, one labelled line each.
[[nodiscard]] std::vector<std::string> param_lines(const app::CommonArea& area, Layout layout);

// The detail window: the number's details, then the numbers to choose from.
[[nodiscard]] appscreen::Page detail_page(const Chars<15>& serial_no,
                                          const app::Result<SampleData>& sample);
[[nodiscard]] std::vector<std::string> serial_items(const SampleData& data);

// A query module's screen: what it received and the sample data's answer.
[[nodiscard]] appscreen::Page query_page(std::string_view id, std::string_view title,
                                         const app::CommonArea& area,
                                         const app::Result<SampleData>& sample);

}  // namespace kst
