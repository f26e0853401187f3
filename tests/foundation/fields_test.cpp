// Field kinds and the operations every module relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "modcall/common_area.h"
#include "modcall/cp1252.h"
#include "modcall/field.h"
#include "modcall/outside/launched.h"

namespace {

using namespace std::string_view_literals;
using app::Chars;
using app::Digits;

// Copies the first N bytes of raw as they stand, without padding, so raw must hold at least N of
// them. That lets a case put exact contents into a field, a zero byte included.
template <std::size_t N>
Chars<N> chars(std::string_view raw) {
  Chars<N> f;
  for (std::size_t i = 0; i < N; ++i) f.bytes[i] = raw[i];
  return f;
}

// The same for digits. Their set takes a number, so spaces, a zero byte or a ':' have to be put in
// as raw bytes.
template <std::size_t N>
Digits<N> digits(std::string_view raw) {
  Digits<N> f;
  for (std::size_t i = 0; i < N; ++i) f.bytes[i] = raw[i];
  return f;
}

TEST(CharsSet, PadsWithSpacesAndCutsOnTheRight) {
  Chars<18> f;
  f.set("PRINCIPAL");
  EXPECT_EQ(f.view(), "PRINCIPAL         "sv);
  Chars<5> cut;
  cut.set("ABCDEFGH");
  EXPECT_EQ(cut.view(), "ABCDE"sv);
  // The field still holds ABCDE here, so the result also shows that an empty text overwrites the
  // whole width with spaces.
  cut.set("");
  EXPECT_EQ(cut.view(), "     "sv);
}

TEST(CharsEquals, ComparesTheFullWidthWithTheShorterSidePadded) {
  // A text may be longer than the field: its extra bytes are compared with spaces, so trailing
  // spaces match and a final X does not. A zero byte in the field counts as a difference, not as
  // the end of the text.
  const struct {
    std::string_view field;  // 18 bytes
    std::string_view text;
    bool equal;
  } cases[] = {
      {"SOBRE             ", "SOBRE", true},
      {"SOBRE             ", "SOBRE                    ", true},  // text longer, spaces
      {"sobre             ", "SOBRE", false},
      {"SOBRE            X", "SOBRE", false},
      {"SOBRE\0            "sv, "SOBRE", false},
      {" SOBRE            ", "SOBRE", false},
      {"SOBRE             ", "SOBRE             X", false},  // text longer, a byte
      {"                  ", "", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(chars<18>(c.field).equals(c.text), c.equal)
        << '"' << c.field << "\" vs \"" << c.text << '"';
}

TEST(CompareBytes, OrdersBytesUnsigned) {
  // The level test: a space below every digit, digits in order, letters
  // above, and the accented letters of Windows-1252 above them all.
  const std::string_view ascending[] = {"\x01", " ", "0",    "1",    "9",    "A",
                                        "Z",    "a", "\x7F", "\x80", "\xE9", "\xFF"};
  // Each neighbouring pair is tried both ways. The pair 7F and 80 is the one that a comparison of
  // signed characters would get wrong, since 0x80 would count as -128 and sort lowest.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_TRUE(app::compare_bytes(ascending[i], ascending[i + 1]) < 0) << i;
    EXPECT_TRUE(app::compare_bytes(ascending[i + 1], ascending[i]) > 0) << i;
  }
  EXPECT_TRUE(app::compare_bytes("AB", "AB  ") == 0);
  // The shorter side's missing third byte counts as 0x20, which is below 0xE9 here and above 0x1F
  // in the next line.
  EXPECT_TRUE(app::compare_bytes("AB", "AB\xE9") < 0);
  EXPECT_TRUE(app::compare_bytes("AB", "AB\x1F") > 0);  // padding is a space, not a zero byte
}

TEST(DigitsSet, WritesAllDigits) {
  Digits<5> status;
  status.set(330);
  EXPECT_EQ(status.view(), "00330"sv);
  Digits<4> year;
  year.set(2286);
  EXPECT_EQ(year.view(), "2286"sv);
  Digits<2> count;
  count.set(9);
  EXPECT_EQ(count.view(), "09"sv);
}

TEST(DigitsIs, MatchesOnlyTheFullDigitForm) {
  const struct {
    std::string_view field;
    std::uint64_t value;
    bool is;
  } cases[] = {
      {"00000", 0, true},     {"0000 ", 0, false},  {"     ", 0, false},   {" 0000", 0, false},
      {"0000\0"sv, 0, false}, {"00330", 330, true}, {" 0330", 330, false}, {"00330", 33, false},
      {"0033:", 34, false},  // ':' is the byte after '9'
  };
  for (const auto& c : cases) {
    const auto f = digits<5>(c.field);
    EXPECT_EQ(f.is(c.value), c.is) << '"' << c.field << "\" is " << c.value;
    // A zero test has to follow the same rule as is(0): five '0' bytes pass, while a blank field
    // or one with a single space or zero byte does not.
    if (c.value == 0) {
      EXPECT_EQ(f.is_zero(), c.is) << '"' << c.field << '"';
    }
  }
}

TEST(CompareDigits, ExtendsTheShorterWithLeadingZeros) {
  // The widths differ, so plain text order would mislead: "010" sorts before "09", yet 10 is
  // greater than 9. With "09" extended to "009" the bytes give the right order.
  const struct {
    std::string_view three;
    std::string_view two;
    std::strong_ordering order;
  } cases[] = {
      {"001", "09", std::strong_ordering::less},    {"009", "09", std::strong_ordering::equal},
      {"010", "09", std::strong_ordering::greater}, {"099", "99", std::strong_ordering::equal},
      {"100", "99", std::strong_ordering::greater}, {"000", "00", std::strong_ordering::equal},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(app::compare_digits(digits<3>(c.three), digits<2>(c.two)) == c.order)
        << c.three << " vs " << c.two;
    // With the sides exchanged the order must be reversed: 0 <=> less is greater, and equal stays
    // equal.
    EXPECT_TRUE(app::compare_digits(digits<2>(c.two), digits<3>(c.three)) == (0 <=> c.order))
        << c.two << " vs " << c.three;
  }
}

TEST(BinaryWords, HaveTheirByteOrder) {
  app::Word32 w;
  w.set(0x01020304);
  EXPECT_EQ(std::to_array(w.bytes), (std::array<unsigned char, 4>{4, 3, 2, 1}));
  // As a 32-bit two's complement number -2 is 0xFFFFFFFE, and the word keeps its lowest byte
  // first, so FE leads.
  w.set(-2);
  EXPECT_EQ(std::to_array(w.bytes), (std::array<unsigned char, 4>{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(w.get(), -2);

  app::BigEndian<4> one;
  one.set(1);
  EXPECT_EQ(std::to_array(one.bytes), (std::array<unsigned char, 4>{0, 0, 0, 1}));
  app::BigEndian<2> two;
  // The high byte comes first in this kind, so 0x1234 is stored as 12 34. Reading the value back
  // alone would not show the order, hence the check on the first byte.
  two.set(0x1234);
  EXPECT_EQ(two.get(), 0x1234u);
  EXPECT_EQ(two.bytes[0], 0x12);
}

// An area with a different byte at every offset, so that a byte lost or
// moved shows.
app::CommonArea patterned_area() {
  app::CommonArea area;
  auto* p = reinterpret_cast<unsigned char*>(&area);
  // Since 7 is odd, the low byte runs through all 256 values before it repeats, and neighbours
  // differ: offset 80 holds 0x31 (561 mod 256) and offset 81 holds 0x38.
  for (std::size_t i = 0; i < sizeof area; ++i) p[i] = static_cast<unsigned char>(i * 7 + 1);
  return area;
}

TEST(Records, CopiesCarryTheUnnamedBytes) {
  const app::CommonArea from = patterned_area();
  app::CommonArea to;
  // The target starts with known contents that differ from the pattern, so bytes the copy leaves
  // out show up in the comparison of the raw bytes.
  app::fill_spaces(to);
  app::copy_record(to, from);
  EXPECT_EQ(app::bytes_of(to), app::bytes_of(from));
}

TEST(Records, FieldsSitAtTheirOffsets) {
  app::CommonArea area = patterned_area();
  const auto bytes = app::bytes_of(area);
  EXPECT_EQ(area.ca_level.view(), bytes.substr(80, 1));
  EXPECT_EQ(area.unnamed_95.view(), bytes.substr(95, 120));
}

// A layout is the area's own bytes: a write through it changes those bytes
// and no other.
TEST(Records, ParameterLayoutsAreTheAreasOwnBytes) {
  app::CommonArea area = patterned_area();
  // This is a copy and not a view, because the write below changes the area and the old bytes are
  // needed afterwards.
  const std::string before(app::bytes_of(area));
  auto& c = outside::params<outside::LayoutC>(area);
  EXPECT_EQ(c.serial_no.view(), std::string_view(before).substr(216, 15));
  // The two layouts overlap: these five bytes, 217 to 221, lie inside the serial number that
  // LayoutC sees at 216 to 230.
  EXPECT_EQ(outside::params<outside::LayoutB>(area).sn_detail_9.view(),
            std::string_view(before).substr(217, 5));

  c.sn_detail_4.set("Refrigerador");
  std::string expected = before;
  // The field covers offsets 263 to 317. The 12 letters are padded to its 55 bytes, so the
  // expected text takes the whole field, and the comparison of the full area catches a write
  // outside it.
  expected.replace(263, 55, c.sn_detail_4.view());
  EXPECT_EQ(app::bytes_of(area), expected);
}

TEST(Fields, TrimmedDropsOnlyTheRightPadding) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"SOBRE     ", "SOBRE"}, {"  A B  ", "  A B"}, {"      ", ""}, {"XXXXXX", "XXXXXX"}};
  for (const auto& [bytes, text] : cases) {
    Chars<6> f;
    // The field has six bytes, so set pads or cuts first: "SOBRE" with five spaces is stored with
    // one, and trimmed then removes that one.
    f.set(bytes);
    EXPECT_EQ(f.trimmed(), text.substr(0, 6)) << bytes;
  }
}

TEST(Fields, ReadGivesNothingUnlessEveryByteIsADigit) {
  const std::pair<std::string_view, std::optional<std::uint64_t>> cases[] = {{"009", 9},
                                                                             {"000", 0},
                                                                             {"999", 999},
                                                                             {"09 ", std::nullopt},
                                                                             {"   ", std::nullopt},
                                                                             {"-01", std::nullopt},
                                                                             {"0A1", std::nullopt}};
  for (const auto& [bytes, value] : cases) {
    app::Digits<3> d;
    // Raw bytes are copied in because set accepts only numbers. Each case must be exactly three
    // bytes long, the width of the field.
    std::copy(bytes.begin(), bytes.end(), d.bytes);
    EXPECT_EQ(d.read(), value) << bytes;
  }
}

TEST(Cp1252, MapsTheSystemsLettersAndTheHighBlock) {
  EXPECT_EQ(cp1252::from_utf8("úéçã"), std::string("\xFA\xE9\xE7\xE3"));
  EXPECT_EQ(cp1252::from_utf8("€“”"), std::string("\x80\x93\x94"));
  EXPECT_EQ(cp1252::to_utf8("N\xFAmero \x80"), "Número €");
  // Windows-1252 assigns no character to 0x81. The single-byte lookup reports that as nothing,
  // while the conversion of a whole text puts U+FFFD in its place.
  EXPECT_EQ(cp1252::to_unicode(0x81), std::nullopt);
  EXPECT_EQ(cp1252::to_utf8("\x81"), "\uFFFD");
  EXPECT_EQ(cp1252::from_utf8("\xC3"), std::nullopt);  // cut sequence
  EXPECT_EQ(cp1252::from_utf8("Ā"), std::nullopt);     // not in Windows-1252
}

// What UTF-8 forbids decodes to U+FFFD, one for every byte that begins no
// whole character, and goes into no field.
TEST(Cp1252, RefusesWhatUtf8Forbids) {
  const std::pair<std::string_view, std::u32string> cases[] = {
      {"\xC0\x80", U"\uFFFD\uFFFD"},                      // overlong NUL
      {"\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},            // overlong '/'
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
      // the old forms of five and six bytes
      {"\xF8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xFD\xBF\xBF\xBF\xBF\xBF", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a\xE2\x82", U"a\uFFFD\uFFFD"},  // cut at the end
      {"\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u20AC\U0001F600"},
      {"N\xC3\xBAm\xC3ro \xE2\x82\xAC", U"N\u00FAm\uFFFDro \u20AC"},  // cut before a letter
  };
  for (const auto& [bytes, chars] : cases) {
    EXPECT_EQ(cp1252::decode_utf8(bytes), chars) << testing::PrintToString(bytes);
    // One bad byte refuses the whole text, even if the rest is valid. The well-formed case with
    // U+1F600 is left out of this check, as it has no U+FFFD in its result.
    if (chars.find(U'\uFFFD') != std::u32string::npos) {
      EXPECT_EQ(cp1252::from_utf8(bytes), std::nullopt);
    }
  }
}

}  // namespace
