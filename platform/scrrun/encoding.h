// Field bytes on the window and typed characters back into fields: the
// fields hold Windows-1252, the terminal shows UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace scrrun {

// Every byte as exactly one visible character, so that columns line up and
// nothing vanishes: control bytes as their control pictures (U+2400 on),
// the five bytes Windows-1252 leaves undefined as U+FFFD.
[[nodiscard]] std::string visible(std::string_view field_bytes);

// The byte a typed character goes into a field as; nothing for a control
// character or one that Windows-1252 cannot hold.
[[nodiscard]] std::optional<char> typed(char32_t c);

}  // namespace scrrun
