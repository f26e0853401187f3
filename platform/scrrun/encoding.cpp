#include "platform/scrrun/encoding.h"

#include "common/cp1252.h"

namespace scrrun {
namespace {

constexpr char32_t control_pictures = 0x2400;  // U+2400 stands for 0x00, and so on
constexpr char32_t delete_picture = 0x2421;
constexpr char32_t replacement = 0xFFFD;

char32_t visible(unsigned char byte) {
  if (byte < 0x20) return control_pictures + byte;
  if (byte == 0x7F) return delete_picture;
  return cp1252::to_unicode(byte).value_or(replacement);
}

}  // namespace

std::string visible(std::string_view field_bytes) {
  std::string out;
  out.reserve(field_bytes.size());
  for (const char b : field_bytes) cp1252::append_utf8(out, visible(static_cast<unsigned char>(b)));
  return out;
}

std::optional<char> typed(char32_t c) {
  if (c < 0x20 || c == 0x7F) return std::nullopt;
  const auto byte = cp1252::from_unicode(c);
  if (!byte) return std::nullopt;
  return static_cast<char>(*byte);
}

}  // namespace scrrun
