// Windows-1252 fields on a UTF-8 screen, and typed characters back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modcall/appscreen/screen.h"
#include "modcall/cp1252.h"
#include "platform/scrrun/encoding.h"

namespace {

using scrrun::typed;
using scrrun::visible;

TEST(ShownField, EveryByteIsExactlyOneCharacter) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::u32string chars = cp1252::decode_utf8(visible(all));
  ASSERT_EQ(chars.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    EXPECT_GE(chars[b], U' ') << "byte " << b << " is not visible";
    EXPECT_NE(chars[b], U'\x7F') << "byte " << b;
  }
}

TEST(ShownField, BytesAsTheWindowShowsThem) {
  const struct {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"KS-01 ", "KS-01 "},
      {"N\xFAmero S\xE9rie \xE7\xE3", "Número Série çã"},
      {"\x80\x82\x84\x85\x8A\x8C\x91\x92\x93\x94\x96\x97\x99\x9C\x9F", "€‚„…ŠŒ‘’“”–—™œŸ"},
      {"\x81\x8D\x8F\x90\x9D", "\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},  // undefined in Windows-1252
      {std::string("A\0B\x0A\x1F\x7F", 6), "A\u2400B\u240A\u241F\u2421"},
      {"\xA0\xFF", "\u00A0ÿ"},
  };
  for (const auto& c : cases) EXPECT_EQ(visible(c.bytes), c.expected);
}

TEST(TypedCharacter, GoesIntoTheFieldAsWindows1252) {
  const struct {
    char32_t typed;
    unsigned char byte;
  } cases[] = {
      {U'7', '7'},  {U'a', 'a'},  {U' ', ' '},  {U'é', 0xE9}, {U'Ç', 0xC7},
      {U'€', 0x80}, {U'Š', 0x8A}, {U'–', 0x96}, {U'Ÿ', 0x9F}, {U'\u00A0', 0xA0},
  };
  for (const auto& c : cases) {
    const auto byte = typed(c.typed);
    ASSERT_TRUE(byte) << static_cast<unsigned>(c.typed);
    EXPECT_EQ(static_cast<unsigned char>(*byte), c.byte);
  }
}

TEST(TypedCharacter, RefusedWhenTheFieldCannotHoldIt) {
  for (const char32_t c :
       {U'\u0001', U'\u001B', U'\u007F', U'\u0081', U'\u009D', U'\u0100', U'\u4E2D', U'\U0001F600'})
    EXPECT_FALSE(typed(c)) << "U+" << std::hex << static_cast<unsigned>(c);
}

// Whatever the window shows of a defined character can be typed back.
TEST(TypedCharacter, RoundTripsEveryPrintableByte) {
  for (int b = 0x20; b < 256; ++b) {
    const auto c = cp1252::to_unicode(static_cast<unsigned char>(b));
    if (!c || b == 0x7F) continue;
    const auto back = typed(*c);
    ASSERT_TRUE(back) << "byte " << b;
    EXPECT_EQ(static_cast<unsigned char>(*back), b);
  }
}

// A row goes out in one call: wherever a character past ASCII falls in it,
// at its start, inside or at its end, it is encoded as when each character
// goes out by itself.
TEST(ShownRow, EncodedAsEachOfItsCharacters) {
  const std::u32string ascii = U"0123456789abcdefghijklmnopqrstuvwxyz0123456789";
  std::vector<std::u32string> rows = {
      U"",   ascii.substr(0, 15),           ascii.substr(0, 16),
      ascii, std::u32string(40, U'\u2500'), U"N\u00FAmero de S\u00E9rie:"};
  for (const std::size_t at : {0, 7, 15, 16, 31, 32, 45})
    for (const char32_t c : {U'\u00E9', U'\u2500', U'\U0001F600', U'\x7F'}) {
      std::u32string row = ascii;
      row[at] = c;
      rows.push_back(row);
    }
  for (const auto& row : rows) {
    std::string each = "before";
    for (const char32_t c : row) cp1252::append_utf8(each, c);
    std::string whole = "before";
    cp1252::append_utf8(whole, row);
    EXPECT_EQ(whole, each);
  }
}

}  // namespace
