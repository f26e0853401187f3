// The serial numbers' text format (numeros-serie.txt): what a line must hold,
// what a mistake in the file reports, and the row of the cadastro a record
// becomes.
#include <gtest/gtest.h>

#include "platform/data/serial_numbers.h"
#include "tests/platform/test_fields.h"

namespace {

constexpr std::string_view good_line =
    "KS23A00012345 | 20230115 | 20230302 | RF410FFX-220 | Refrigerador Inox | A | SP | 0012 | F | "
    "00417 | L2301-FAB01-T1";

TEST(SerialText, SkipsCommentsAndBlankLinesAndTrimsColumns) {
  // A stray carriage return left in the last column would show up in the lot text compared below,
  // since this line ends in CRLF.
  const std::string text = "# header\r\n\n   \n" + std::string(good_line) + "\r\n# end";
  const auto data = appdata::parse_serial_text(text);
  ASSERT_TRUE(data) << data.error();
  ASSERT_EQ(data->size(), 1u);
  const appdata::SerialRecord& r = data->front();
  EXPECT_EQ(r.serial_no.view(), test::padded("KS23A00012345", 15));
  EXPECT_EQ(r.details.sn_detail_4.view(), test::padded("Refrigerador Inox", 55));
  EXPECT_EQ(r.details.sn_detail_10.view(), test::padded("L2301-FAB01-T1", 20));
}

// The messages name the column as the file format does, for example data_venda. A wrong number of
// columns names none, as the fault belongs to the line as a whole.
TEST(SerialText, ABadLineIsReportedWithItsNumberAndColumn) {
  struct Case {
    std::string line;
    std::string_view error;
  };
  // Six columns that complete the five each case writes out; a case that fails on its column count
  // either adds a twelfth or stops at two.
  const std::string rest = " | A | SP | 0012 | F | 00417 | L1";
  // The limits are tried just past their edge where that matters: 56 characters against 55, seven
  // digits against eight. Lower case in the serial number is malformed, not converted.
  const Case cases[] = {
      {"KS23A00012345 | 20230115 | 20230302 | P1 | D" + rest + " | extra",
       "linha 2, esperadas 11 colunas separadas por \"|\""},
      {"KS23A00012345 | 20230115", "linha 2, esperadas 11 colunas separadas por \"|\""},
      {"KS23A00012345 | 2023011 | 20230302 | P1 | D" + rest,
       "linha 2, coluna data_fabricacao: precisa de todos os dígitos do campo"},
      {"KS23A00012345 | 20230115 | 2023O302 | P1 | D" + rest,
       "linha 2, coluna data_venda: precisa de todos os dígitos do campo"},
      {"KS23A00012345 | 20230115 | 20230302 | P1 | " + std::string(56, 'x') + rest,
       "linha 2, coluna descricao_produto: texto longo demais para o campo"},
      {"KS23A00012345 | 20230115 | 20230302 | P1 | Ω" + rest,
       "linha 2, coluna descricao_produto: texto fora do Windows-1252 ou UTF-8 inválido"},
      {"KS23A00012345 | 20230115 | 20230302 | P1 | \xE9" + rest,
       "linha 2, coluna descricao_produto: texto fora do Windows-1252 ou UTF-8 inválido"},
      {"KS-23-0001-00012345 | 20230115 | 20230302 | P1 | D" + rest,
       "linha 2, coluna numero_serie: texto longo demais para o campo"},
      {"ks23a00012345 | 20230115 | 20230302 | P1 | D" + rest,
       "linha 2, coluna numero_serie: número de série mal formado"},
      {std::string(good_line), "linha 2, coluna numero_serie: número de série repetido"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // With the valid line in front, a count that started at 0 or looked at the bad line alone
    // would not give "linha 2".
    const auto data = appdata::parse_serial_text(std::string(good_line) + "\n" + c.line);
    EXPECT_FALSE(data);
    EXPECT_EQ(data.error(), c.error);
  }
}

TEST(SerialText, AccentedTextKeepsItsWidthInWindows1252) {
  // 55 characters, 57 bytes of UTF-8: fits once converted.
  const std::string description = "Fogão Elétrico " + std::string(40, 'x');
  const auto data = appdata::parse_serial_text("KS23A00012345 | 20230115 | 20230302 | P1 | " +
                                               description + " | A | SP | 0012 | F | 00417 | L1");
  ASSERT_TRUE(data) << data.error();
  EXPECT_EQ(data->front().details.sn_detail_4.view(),
            "Fog\xE3o El\xE9trico " + std::string(40, 'x'));
}

// Dates become AAAA-MM-DD and an unsold number's sale date none; text goes
// to UTF-8 without its padding; and the row reads back into the same bytes.
TEST(SerialText, ARecordAndItsRowOfTheCadastroHoldTheSame) {
  // Chosen for its conversions: a sale date of zeros, an accented letter, and an en dash, which
  // Windows-1252 has but Latin-1 does not.
  const auto data = appdata::parse_serial_text(
      "KS23R00800303 | 20231020 | 00000000 | VC40-SIL | Ventilador Silêncio – 40 cm | T | SP | "
      "0012 | R | 10233 | L2310");
  ASSERT_TRUE(data) << data.error();
  const appdata::Row row = appdata::serial_row(data->front());
  // 20231020 gains its dashes and 00000000 becomes an empty text. Codes such as "0012" stay text,
  // so their leading zeros survive.
  EXPECT_EQ(
      row, (appdata::Row{"KS23R00800303", "2023-10-20", "", "VC40-SIL",
                         "Ventilador Silêncio – 40 cm", "T", "SP", "0012", "R", "10233", "L2310"}));
  const auto back = appdata::serial_record(row);
  ASSERT_TRUE(back) << back.error();
  // Comparing bytes covers the padding and the zeros of the empty sale date too, which a
  // comparison of trimmed texts would miss.
  EXPECT_EQ(app::bytes_of(*back), app::bytes_of(data->front()));
  // The same record also goes out as a text line and is parsed again; the description is compared
  // because its accent and dash pass through both encodings.
  EXPECT_EQ(appdata::parse_serial_text(appdata::serial_text_line(*back))
                ->front()
                .details.sn_detail_4.view(),
            data->front().details.sn_detail_4.view());

  // A row that does not fit the fields is a damaged cadastro, not a short value.
  appdata::Row too_long = row;
  // Four digits where the column had five, "10233". The row is refused rather than filled up with
  // a zero or a space.
  too_long[9] = "1023";
  EXPECT_FALSE(appdata::serial_record(too_long));
  appdata::Row not_cp1252 = row;
  // Starts again from the good row, so that the Ω, which Windows-1252 lacks, is the one reason for
  // the refusal.
  not_cp1252[4] = "Ventilador Ω";
  EXPECT_FALSE(appdata::serial_record(not_cp1252));
}

}  // namespace
