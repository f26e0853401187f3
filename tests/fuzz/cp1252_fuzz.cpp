// Windows-1252 and UTF-8, both ways: every defined byte comes back from its
// UTF-8, and every UTF-8 text that converts comes back from its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "modcall/cp1252.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // As Windows-1252 bytes.
  const std::string utf8 = cp1252::to_utf8(input);
  const auto back = cp1252::from_utf8(utf8);
  bool all_defined = true;
  for (const char b : input) all_defined = all_defined && cp1252::to_unicode(b).has_value();
  if (all_defined != back.has_value() || (back && *back != input)) std::abort();
  if (cp1252::columns(utf8) != input.size()) std::abort();

  // As UTF-8 text.
  const std::u32string decoded = cp1252::decode_utf8(input);
  if (cp1252::columns(input) != decoded.size()) std::abort();
  if (const auto bytes = cp1252::from_utf8(input)) {
    if (cp1252::to_utf8(*bytes) != input || bytes->size() != decoded.size()) std::abort();
    for (const char32_t c : decoded)
      if (c == U'\uFFFD') std::abort();  // no character that converts stands for a refused byte
  }
  return 0;
}
