// Field text as the stand-ins' screens show it.
#pragma once

#include <string>
#include <string_view>

namespace utility {

// Windows-1252 field bytes as UTF-8, trailing spaces dropped.
[[nodiscard]] std::string shown(std::string_view field_bytes);

template <class F>
[[nodiscard]] std::string shown(const F& field) {
  return shown(field.view());
}

}  // namespace utility
