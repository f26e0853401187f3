#include "modcall/cp1252.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace cp1252 {
namespace {

// 0x80 to 0x9F; 0 marks an undefined byte.
constexpr char16_t high_block[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// glibc's UTF-8 decoder, which refuses overlong forms and surrogates. It is
// the C library's own conversion to its wide characters, UTF-32 here: no
// converter module is loaded at the first use, and a call is one step, not
// two through a module. It takes the old forms of four to six bytes of
// values past U+10FFFF, which UTF-8 forbids; each such value is put back as
// what a strict decoder makes of those bytes, of which none begins a whole
// character: a U+FFFD each. One descriptor per thread, since a descriptor
// carries state.
class Utf8Decoder {
 public:
  static_assert(sizeof(wchar_t) == sizeof(char32_t), "the C library's wide characters are UTF-32");

  Utf8Decoder() : cd_(iconv_open("WCHAR_T", "UTF-8")) {}
  ~Utf8Decoder() {
    if (cd_ != invalid) iconv_close(cd_);
  }
  Utf8Decoder(const Utf8Decoder&) = delete;
  Utf8Decoder& operator=(const Utf8Decoder&) = delete;

  // Every byte that begins no whole character becomes one U+FFFD, and the
  // decoding goes on after it. The text of the screens is mostly ASCII:
  // what stands before the first byte that is not and after the last one
  // is widened in place, and the stretch between them goes through the
  // decoder in one call: a call costs as much as some twenty characters
  // decoded in it, more than the ASCII between two such bytes mostly is.
  void decode(std::string_view text, std::u32string& out) {
    const auto ascii = [](char b) { return is_ascii(b); };
    const std::size_t before = out.size();
    out.resize(before + text.size());  // a byte gives at most one character
    const auto first = std::ranges::find_if_not(text, ascii);
    char32_t* to = widened(text.begin(), first, out.data() + before);
    if (first == text.end()) return;
    const auto last = std::find_if_not(text.rbegin(), text.rend(), ascii).base();
    char32_t* const run = to;
    to = decode_run(std::string_view(first, last), to);
    const bool past = std::any_of(run, to, past_unicode);
    to = widened(last, text.end(), to);
    out.resize(static_cast<std::size_t>(to - out.data()));
    if (past) {
      const std::u32string_view decoded = std::u32string_view(out).substr(before);
      out.replace(before, std::u32string::npos, without_values_past_unicode(decoded));
    }
  }

 private:
  // The characters of `run` from `to` on, where there is room for one a
  // byte; the end of them.
  char32_t* decode_run(std::string_view run, char32_t* to) {
    if (cd_ == invalid) return std::fill_n(to, run.size(), replacement);
    char* in = const_cast<char*>(run.data());  // iconv does not write its input
    std::size_t in_left = run.size();
    char* out = reinterpret_cast<char*>(to);
    std::size_t out_left = run.size() * sizeof(char32_t);
    // The descriptor starts each run as it was opened: a run converted to
    // its end leaves no shift state (UTF-8 has none), and a failed step is
    // followed by a reset.
    while (in_left > 0 &&
           iconv(cd_, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) {
      // EILSEQ or EINVAL: the sequence at `in` is malformed or cut short.
      std::memcpy(out, &replacement, sizeof replacement);
      out += sizeof replacement;
      out_left -= sizeof replacement;
      ++in;
      --in_left;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return reinterpret_cast<char32_t*>(out);
  }

  // ASCII bytes as their characters from `to` on; the end of them.
  static char32_t* widened(std::string_view::iterator from, std::string_view::iterator to_end,
                           char32_t* to) {
    return std::transform(from, to_end, to, [](char b) { return static_cast<unsigned char>(b); });
  }

  static constexpr char32_t replacement = U'\uFFFD';

  static bool past_unicode(char32_t c) { return c > 0x10FFFF; }

  static std::u32string without_values_past_unicode(std::u32string_view decoded) {
    std::u32string out;
    for (const char32_t c : decoded) {
      if (!past_unicode(c))
        out += c;
      else
        out.append(c <= 0x1FFFFF ? 4 : c <= 0x3FFFFFF ? 5 : 6, replacement);
    }
    return out;
  }

  // What iconv_open gives back on failure, as iconv(3) spells it.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  static inline const iconv_t invalid = reinterpret_cast<iconv_t>(-1);
  iconv_t cd_;
};

}  // namespace

std::optional<char32_t> to_unicode(unsigned char byte) noexcept {
  if (byte < 0x80 || byte >= 0xA0) return byte;
  if (const char16_t c = high_block[byte - 0x80]; c != 0) return c;
  return std::nullopt;
}

std::optional<unsigned char> from_unicode(char32_t c) noexcept {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  const auto* it = c == 0 ? std::end(high_block) : std::ranges::find(high_block, c);
  if (it == std::end(high_block)) return std::nullopt;
  return static_cast<unsigned char>(0x80 + (it - std::begin(high_block)));
}

std::size_t columns(std::string_view text) {
  if (is_ascii(text)) return text.size();  // most texts
  return decode_utf8(text).size();
}

namespace {

// The UTF-8 bytes of `c` from `to` on; the end of them.
char* encoded(char32_t c, char* to) {
  const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  if (c < 0x80) {
    *to++ = byte(c);
  } else if (c < 0x800) {
    *to++ = byte(0xC0 | (c >> 6));
    *to++ = byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *to++ = byte(0xE0 | (c >> 12));
    *to++ = byte(0x80 | ((c >> 6) & 0x3F));
    *to++ = byte(0x80 | (c & 0x3F));
  } else {
    *to++ = byte(0xF0 | (c >> 18));
    *to++ = byte(0x80 | ((c >> 12) & 0x3F));
    *to++ = byte(0x80 | ((c >> 6) & 0x3F));
    *to++ = byte(0x80 | (c & 0x3F));
  }
  return to;
}

// The longest UTF-8 sequence of one code point.
constexpr std::size_t most_bytes = 4;

}  // namespace

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  std::array<char, most_bytes> bytes{};
  out.append(bytes.data(), encoded(c, bytes.data()));
}

void append_utf8(std::string& out, std::u32string_view text) {
  const std::size_t before = out.size();
  out.resize(before + text.size() * most_bytes);
  char* const start = out.data();
  char* to = start + before;
  for (const char32_t c : text) {
    if (c < 0x80)
      *to++ = static_cast<char>(c);
    else
      to = encoded(c, to);
  }
  out.resize(static_cast<std::size_t>(to - start));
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
  decode_utf8(text, out);
  return out;
}

void decode_utf8(std::string_view text, std::u32string& out) {
  thread_local Utf8Decoder decoder;
  decoder.decode(text, out);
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
