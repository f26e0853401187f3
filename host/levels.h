// Who may open a window in many-user mode, and at what level: the levels
// file, "USER LEVEL" a line. A user is the name the signed-in proxy gives,
// taken byte for byte: no escapes, no patterns, no case folding.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "modcall/result.h"

namespace many {

using Levels = std::map<std::string, std::string, std::less<>>;

// Whether `level` is a level: one character of Windows-1252, in UTF-8.
[[nodiscard]] bool is_level(std::string_view level);

// The file's users and levels. Blank lines and lines that open with '#'
// say nothing; any other line is a user, blanks (spaces, tabs) and a level,
// and a user named twice is a mistake.
[[nodiscard]] app::Result<Levels> read_levels(const std::string& path);

}  // namespace many
