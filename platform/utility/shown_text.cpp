#include "platform/utility/shown_text.h"

#include "common/cp1252.h"

namespace utility {

std::string shown(std::string_view field_bytes) {
  const auto end = field_bytes.find_last_not_of(' ');
  return cp1252::to_utf8(field_bytes.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

}  // namespace utility
