// Windows-1252, the single-byte text of every character field. It is not
// Latin-1: 0x80 to 0x9F hold the euro sign, quotes, dashes and a few
// letters, and five of those bytes are left undefined.
#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cp1252 {

// The character a byte stands for; nothing for the five undefined bytes.
[[nodiscard]] std::optional<char32_t> to_unicode(unsigned char byte) noexcept;
// The byte for a character; nothing when Windows-1252 cannot hold it.
[[nodiscard]] std::optional<unsigned char> from_unicode(char32_t c) noexcept;

// The character a byte stands for when it shows as itself; nothing for a
// control byte or an undefined one, which a trace shows by its code.
[[nodiscard]] std::optional<char32_t> printable(unsigned char byte) noexcept;

// An ASCII byte is a character by itself, the same in UTF-8 and in
// Windows-1252, and never part of a longer one.
[[nodiscard]] constexpr bool is_ascii(char byte) noexcept {
  return static_cast<unsigned char>(byte) < 0x80;
}
// Text of ASCII bytes alone: its own characters, one column each, with
// nothing to decode or convert (most of the text of the screens and data).
[[nodiscard]] constexpr bool is_ascii(std::string_view text) noexcept {
  return std::ranges::all_of(text, [](char byte) { return is_ascii(byte); });
}

// UTF-8 as characters, by glibc's decoder; every byte that begins no whole
// character (a malformed, overlong or cut sequence, a surrogate) becomes
// U+FFFD.
[[nodiscard]] std::u32string decode_utf8(std::string_view text);
// The same, after what `out` holds.
void decode_utf8(std::string_view text, std::u32string& out);

// The columns UTF-8 text takes on a screen: one for every character, as
// decode_utf8 counts them.
[[nodiscard]] std::size_t columns(std::string_view text);

// UTF-8 for one code point, and for a row of them.
void append_utf8(std::string& out, char32_t c);
void append_utf8(std::string& out, std::u32string_view text);
// Windows-1252 text as UTF-8; an undefined byte becomes U+FFFD.
[[nodiscard]] std::string to_utf8(std::string_view text);
// UTF-8 text as Windows-1252; nothing when the text is not valid UTF-8 or
// holds a character that Windows-1252 cannot hold.
[[nodiscard]] std::optional<std::string> from_utf8(std::string_view text);

}  // namespace cp1252
