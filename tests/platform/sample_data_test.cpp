// Reading the sample data text: what a line must hold, and what a mistake in
// the file reports.
#include <gtest/gtest.h>

#include "platform/kst/sample_data.h"
#include "tests/platform/test_fields.h"

namespace {

// Eleven columns that parse cleanly. The error cases put it ahead of the line under test and also
// use it a second time as the repeated number.
constexpr std::string_view good_line =
    "KS23A00012345 | 20230115 | 20230302 | RF410FFX-220 | Refrigerador Inox | A | SP | 0012 | F | "
    "00417 | L2301-FAB01-T1";

TEST(SampleData, SkipsCommentsAndBlankLinesAndTrimsColumns) {
  // The sample mixes CRLF and LF endings, an empty line, a line of spaces only and a last line
  // without a line end; one record must come out of all that.
  const std::string text = "# header\r\n\n   \n" + std::string(good_line) + "\r\n# end";
  const auto data = kst::parse_sample_data(text);
  ASSERT_TRUE(data) << data.error();
  ASSERT_EQ(data->size(), 1u);
  const kst::SerialRecord& r = data->front();
  EXPECT_EQ(r.serial_no.view(), test::padded("KS23A00012345", 15));
  EXPECT_EQ(r.details.sn_detail_4.view(), test::padded("Refrigerador Inox", 55));
  EXPECT_EQ(r.details.sn_detail_10.view(), test::padded("L2301-FAB01-T1", 20));
  EXPECT_NE(kst::find_serial(*data, test::chars<15>("KS23A00012345")), nullptr);
  // The shorter number is padded with spaces to 15, so it differs from the stored one at the
  // thirteenth character, a space against "5": a prefix does not match.
  EXPECT_EQ(kst::find_serial(*data, test::chars<15>("KS23A0001234")), nullptr);
}

TEST(SampleData, ABadLineIsReportedWithItsNumberAndColumn) {
  struct Case {
    std::string line;
    std::string_view error;
  };
  // Columns six to eleven. Each case spells out the first five itself, so adding " | extra" makes
  // twelve columns.
  const std::string rest = " | A | SP | 0012 | F | 00417 | L1";
  // Each line breaks one rule: seven digits in an eight-digit date, a letter O among digits, 56
  // characters for a field of 55, a serial number of 19 characters for a field of 15. Ω is valid
  // UTF-8 but has no Windows-1252 byte, while a lone E9 byte is not valid UTF-8 at all; both give
  // the same message.
  const Case cases[] = {
      {"KS23A00012345 | 20230115 | 20230302 | P1 | D" + rest + " | extra",
       "linha 2: esperadas 11 colunas separadas por \"|\""},
      {"KS23A00012345 | 20230115", "linha 2: esperadas 11 colunas separadas por \"|\""},
      {"KS23A00012345 | 2023011 | 20230302 | P1 | D" + rest,
       "linha 2: Data de fabricação: precisa de todos os dígitos do campo"},
      {"KS23A00012345 | 20230115 | 2023O302 | P1 | D" + rest,
       "linha 2: Data de venda: precisa de todos os dígitos do campo"},
      {"KS23A00012345 | 20230115 | 20230302 | P1 | " + std::string(56, 'x') + rest,
       "linha 2: Descrição do produto: texto longo demais para o campo"},
      {"KS23A00012345 | 20230115 | 20230302 | P1 | Ω" + rest,
       "linha 2: Descrição do produto: texto fora do Windows-1252 ou UTF-8 inválido"},
      {"KS23A00012345 | 20230115 | 20230302 | P1 | \xE9" + rest,
       "linha 2: Descrição do produto: texto fora do Windows-1252 ou UTF-8 inválido"},
      {"KS-23-0001-00012345 | 20230115 | 20230302 | P1 | D" + rest,
       "linha 2: Número de série: texto longo demais para o campo"},
      {"ks23a00012345 | 20230115 | 20230302 | P1 | D" + rest,
       "linha 2: número de série mal formado"},
      {std::string(good_line), "linha 2: número de série repetido"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto data = kst::parse_sample_data(std::string(good_line) + "\n" + c.line);
    EXPECT_FALSE(data);
    EXPECT_EQ(data.error(), c.error);
  }
}

TEST(SampleData, AccentedTextKeepsItsWidthInWindows1252) {
  // 55 characters, 57 bytes of UTF-8: fits once converted.
  const std::string description = "Fogão Elétrico " + std::string(40, 'x');
  const auto data = kst::parse_sample_data("KS23A00012345 | 20230115 | 20230302 | P1 | " +
                                           description + " | A | SP | 0012 | F | 00417 | L1");
  ASSERT_TRUE(data) << data.error();
  // ã and é shrink from two bytes to one, E3 and E9, which brings 57 bytes down to 55. The field
  // is then exactly full, so no padding is expected.
  EXPECT_EQ(data->front().details.sn_detail_4.view(),
            "Fog\xE3o El\xE9trico " + std::string(40, 'x'));
}

}  // namespace
