// Field kinds of the application's records and the operations every module
// needs on them. A field is a plain aggregate of bytes that knows its width;
// records are built from fields with no gaps, so a record's bytes are exactly
// what crosses a module boundary.
#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

namespace app {

// Text without the spaces that pad it on the right.
[[nodiscard]] constexpr std::string_view without_trailing_spaces(std::string_view text) noexcept {
  const auto end = text.find_last_not_of(' ');
  return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

// N characters: single-byte Windows-1252 text, left-aligned, space padded,
// no terminator.
template <std::size_t N>
struct Chars {
  static constexpr std::size_t width = N;
  char bytes[N];

  // Copies from the left, fills the rest with spaces, cuts a longer text.
  constexpr void set(std::string_view text) noexcept {
    const auto rest = std::ranges::copy(text.substr(0, N), bytes).out;
    std::ranges::fill(rest, std::end(bytes), ' ');
  }
  constexpr void clear() noexcept { set({}); }
  // Byte for byte over the full width; the shorter side is taken as padded
  // with spaces. Nothing is trimmed or folded.
  [[nodiscard]] constexpr bool equals(std::string_view text) const noexcept;
  [[nodiscard]] constexpr std::string_view view() const noexcept { return {bytes, N}; }
  // The text without its padding; the field itself is never trimmed.
  [[nodiscard]] constexpr std::string_view trimmed() const noexcept {
    return without_trailing_spaces(view());
  }
};

// N display digits: unsigned ASCII digits, zero filled on the left.
template <std::size_t N>
struct Digits {
  static constexpr std::size_t width = N;
  char bytes[N];

  // Always writes all N digits; a value too large keeps its low N digits.
  constexpr void set(std::uint64_t value) noexcept {
    for (std::size_t i = N; i-- > 0; value /= 10) bytes[i] = static_cast<char>('0' + value % 10);
  }
  // Compares the N bytes with the N-digit form of value, so a field that
  // holds spaces or any other byte is never equal to a number.
  // Against a constant the digits are folded, and one compare of all N
  // bytes is left.
  [[nodiscard]] constexpr bool is(std::uint64_t value) const noexcept {
    Digits expected{};
    expected.set(value);
    if (!std::is_constant_evaluated()) return std::memcmp(bytes, expected.bytes, N) == 0;
    for (std::size_t i = 0; i < N; ++i)
      if (bytes[i] != expected.bytes[i]) return false;
    return true;
  }
  [[nodiscard]] constexpr bool is_zero() const noexcept { return is(0); }
  // The number the digits stand for; meaningful only when they are digits.
  [[nodiscard]] constexpr std::uint64_t value() const noexcept {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < N; ++i) v = v * 10 + static_cast<unsigned char>(bytes[i] - '0');
    return v;
  }
  // The number, or nothing when any byte is not a digit: for a field that
  // another module may have left holding anything.
  [[nodiscard]] constexpr std::optional<std::uint64_t> read() const noexcept {
    for (const char c : bytes)
      if (c < '0' || c > '9') return std::nullopt;
    return value();
  }
  [[nodiscard]] constexpr std::string_view view() const noexcept { return {bytes, N}; }
};

// 32-bit signed binary word, least significant byte first.
struct Word32 {
  static constexpr std::size_t width = 4;
  unsigned char bytes[4];

  constexpr void set(std::int32_t value) noexcept {
    const auto u = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(u >> (8 * i));
  }
  [[nodiscard]] constexpr std::int32_t get() const noexcept {
    std::uint32_t u = 0;
    for (std::size_t i = 0; i < 4; ++i) u |= std::uint32_t{bytes[i]} << (8 * i);
    return static_cast<std::int32_t>(u);
  }
};

// Unsigned binary of N bytes, most significant byte first.
template <std::size_t N>
struct BigEndian {
  static_assert(N >= 1 && N <= 4);
  static constexpr std::size_t width = N;
  unsigned char bytes[N];

  constexpr void set(std::uint32_t value) noexcept {
    for (std::size_t i = N; i-- > 0; value >>= 8)
      bytes[i] = static_cast<unsigned char>(value & 0xFF);
  }
  [[nodiscard]] constexpr std::uint32_t get() const noexcept {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < N; ++i) v = (v << 8) | bytes[i];
    return v;
  }
};

// Anything laid out as a fixed stretch of bytes: a field or a record.
template <class T>
concept Record = std::is_trivially_copyable_v<T> && std::is_standard_layout_v<T> && alignof(T) == 1;

template <class T>
concept Field = Record<T> && requires {
  T::width;
} && sizeof(T) == T::width;

// Unsigned byte order from the left; the shorter side is taken as padded with
// spaces. Digits order numerically, a space below every digit, letters above.
[[nodiscard]] constexpr std::strong_ordering compare_bytes(std::string_view a,
                                                           std::string_view b) noexcept {
  const std::size_t n = a.size() > b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : ' ');
    const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : ' ');
    if (x != y) return x <=> y;
  }
  return std::strong_ordering::equal;
}

namespace detail {
// N spaces, for the padding tests of a field N bytes wide.
template <std::size_t N>
struct Spaces {
  char bytes[N];
  constexpr Spaces() noexcept : bytes{} { std::ranges::fill(bytes, ' '); }
};
template <std::size_t N>
inline constexpr Spaces<N> spaces{};

// Whether the `n` bytes at `p` are spaces; `n` at most N.
template <std::size_t N>
[[nodiscard]] inline bool spaces_only(const char* p, std::size_t n) noexcept {
  return n == 0 || std::memcmp(p, spaces<N>.bytes, n) == 0;
}
}  // namespace detail

// Against a literal the compiler sees both lengths, so this comes down to a
// few word compares: the text's bytes, then the padding after them.
template <std::size_t N>
constexpr bool Chars<N>::equals(std::string_view text) const noexcept {
  if (std::is_constant_evaluated()) return std::is_eq(compare_bytes(view(), text));
  if (text.size() > N) [[unlikely]]
    return std::is_eq(compare_bytes(view(), text));
  return (text.empty() || std::memcmp(bytes, text.data(), text.size()) == 0) &&
         detail::spaces_only<N>(bytes + text.size(), N - text.size());
}

// Two digit fields of any widths: the shorter is extended with leading
// zeros, then the bytes are compared from the left, which orders by value.
template <std::size_t N, std::size_t M>
[[nodiscard]] constexpr std::strong_ordering compare_digits(const Digits<N>& a,
                                                            const Digits<M>& b) noexcept {
  constexpr std::size_t w = std::max(N, M);
  for (std::size_t i = 0; i < w; ++i) {
    const auto x = static_cast<unsigned char>(i < w - N ? '0' : a.bytes[i - (w - N)]);
    const auto y = static_cast<unsigned char>(i < w - M ? '0' : b.bytes[i - (w - M)]);
    if (x != y) return x <=> y;
  }
  return std::strong_ordering::equal;
}

// Every byte of a record, named or not.
template <Record R>
constexpr void copy_record(R& to, const R& from) noexcept {
  std::memcpy(&to, &from, sizeof(R));
}

// Every byte of a record set to a space: the state of a field or module
// storage before its start values are written.
template <Record R>
void fill_spaces(R& r) noexcept {
  std::memset(&r, ' ', sizeof(R));
}

template <Record R>
[[nodiscard]] std::string_view bytes_of(const R& r) noexcept {
  return {reinterpret_cast<const char*>(&r), sizeof(R)};
}

}  // namespace app
