/*
 * Trims before converting, so a field of spaces alone gives an empty string.
 */
#include "platform/utility/shown_text.h"

#include "modcall/cp1252.h"
#include "modcall/field.h"

namespace utility {

std::string shown(std::string_view field_bytes) {
  return cp1252::to_utf8(app::without_trailing_spaces(field_bytes));
}

}  // namespace utility
