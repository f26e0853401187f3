// Building fields from text in tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "modcall/field.h"

namespace test {

template <std::size_t N>
app::Chars<N> chars(std::string_view text) {
  app::Chars<N> c;
  c.set(text);
  return c;
}

// Digits from their bytes as given, so that non-digits can be passed too.
template <std::size_t N>
app::Digits<N> digits(std::string_view bytes) {
  app::Digits<N> d;
  for (std::size_t i = 0; i < N; ++i) d.bytes[i] = i < bytes.size() ? bytes[i] : ' ';
  return d;
}

template <std::size_t N>
app::Digits<N> digits(std::uint64_t value) {
  app::Digits<N> d;
  d.set(value);
  return d;
}

// A text padded with spaces to a width, as a field of that width holds it.
inline std::string padded(std::string_view text, std::size_t width) {
  std::string s(text);
  s.resize(width, ' ');
  return s;
}

}  // namespace test
