// The texts of the message module and of the busy indicator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "modcall/field.h"

namespace utility {

// The Windows-1252 text for a status code; nothing for a code without one.
[[nodiscard]] std::optional<std::string_view> notice_text(const app::Digits<5>& code);

// MSG-TEXT for STATUS-CODE as it stands: its text; spaces for "00000", which
// leaves the message line empty; for any other code a text that names it.
void fill_notice(const app::Digits<5>& code, app::Chars<62>& msg_text);

// What the busy indicator shows for a message number, in UTF-8.
[[nodiscard]] std::string busy_text(const app::Digits<4>& number);

}  // namespace utility
