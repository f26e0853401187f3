#include "common/cp1252.h"

#include <cstdint>

namespace cp1252 {
namespace {

// 0x80 to 0x9F; 0 marks an undefined byte.
constexpr char16_t high_block[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

std::optional<char32_t> to_unicode(unsigned char byte) noexcept {
  if (byte < 0x80 || byte >= 0xA0) return byte;
  if (const char16_t c = high_block[byte - 0x80]; c != 0) return c;
  return std::nullopt;
}

std::optional<unsigned char> from_unicode(char32_t c) noexcept {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  for (unsigned i = 0; i < 32; ++i)
    if (high_block[i] != 0 && high_block[i] == c) return static_cast<unsigned char>(0x80 + i);
  return std::nullopt;
}

std::size_t columns(std::string_view text) { return decode_utf8(text).size(); }

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char b : text)
    append_utf8(out, to_unicode(static_cast<unsigned char>(b)).value_or(U'\uFFFD'));
  return out;
}

std::optional<char32_t> printable(unsigned char byte) noexcept {
  if (byte < 0x20 || byte == 0x7F) return std::nullopt;
  return to_unicode(byte);
}

std::u32string decode_utf8(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t len = lead < 0x80         ? 1
                            : (lead >> 5) == 6  ? 2
                            : (lead >> 4) == 14 ? 3
                            : (lead >> 3) == 30 ? 4
                                                : 0;
    char32_t c = len == 1 ? lead : lead & (0x7F >> len);
    bool whole = len != 0 && i + len <= text.size();
    for (std::size_t k = 1; whole && k < len; ++k) {
      const auto cont = static_cast<unsigned char>(text[i + k]);
      whole = (cont & 0xC0) == 0x80;
      c = (c << 6) | (cont & 0x3F);
    }
    out += whole ? c : U'\uFFFD';
    i += whole ? len : 1;
  }
  return out;
}

// U+FFFD, whether typed or standing for a malformed sequence, has no byte.
std::optional<std::string> from_utf8(std::string_view text) {
  std::string out;
  for (const char32_t c : decode_utf8(text)) {
    const auto byte = from_unicode(c);
    if (!byte) return std::nullopt;
    out += static_cast<char>(*byte);
  }
  return out;
}

}  // namespace cp1252
