#include "platform/scrrun/encoding.h"

#include <algorithm>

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

// Printable ASCII, most of what the fields hold, goes over in runs as it is.
std::string visible(std::string_view field_bytes) {
  const auto plain = [](char b) { return b >= 0x20 && b < 0x7F; };
  std::string out;
  out.reserve(field_bytes.size());
  for (auto at = field_bytes.begin(); at != field_bytes.end();) {
    const auto run = std::find_if_not(at, field_bytes.end(), plain);
    out.append(at, run);
    if (run == field_bytes.end()) break;
    cp1252::append_utf8(out, visible(static_cast<unsigned char>(*run)));
    at = run + 1;
  }
  return out;
}

std::optional<char> typed(char32_t c) {
  if (c < 0x20 || c == 0x7F) return std::nullopt;
  const auto byte = cp1252::from_unicode(c);
  if (!byte) return std::nullopt;
  return static_cast<char>(*byte);
}

}  // namespace scrrun
