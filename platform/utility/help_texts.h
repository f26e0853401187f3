// The help of the query window: a topic for the window and for each of its
// objects, shown whole by UTMANUAL and one at a time by UTCTXHLP. UTF-8.
#pragma once

#include <span>
#include <string_view>

#include "modcall/appscreen/screen.h"
#include "modcall/field.h"

namespace utility {

struct HelpTopic {
  std::string_view object;  // OBJECT-NAME as the window raises it
  std::string_view title;
  std::span<const std::string_view> lines;
};

// The topic for an object, compared over its 18 bytes; nullptr when none.
[[nodiscard]] const HelpTopic* help_topic(const app::Chars<18>& object_name);

// Every topic, the window's first.
[[nodiscard]] appscreen::Page manual_page();
// One object's topic, or a page saying that the object has none.
[[nodiscard]] appscreen::Page context_help_page(const app::Chars<18>& object_name);

}  // namespace utility
