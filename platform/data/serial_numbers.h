// The serial numbers of the cadastro (table numeros_serie) as the modules see
// them: the number and the details the validator KSTV2210 hands over, in
// their fields, each in the column that outside::details names. Also the
// text format in which they are delivered and loaded (numeros-serie.txt,
// described in its own header), so that the one format is read in one place.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modcall/field.h"
#include "modcall/outside/serial_details.h"
#include "modcall/result.h"
#include "platform/data/database.h"

namespace appdata {

using app::Chars;
using app::Digits;

using outside::SerialDetails;

struct SerialRecord {
  Chars<15> serial_no;
  SerialDetails details;
};

// The columns of numeros_serie, in the order of the record's fields: the
// number, then the details.
inline constexpr auto serial_columns = [] {
  std::array<std::string_view, 1 + outside::detail_count> columns{"numero_serie"};
  for (std::size_t n = 1; n < columns.size(); ++n) columns[n] = outside::details[n - 1].name;
  return columns;
}();

// Details of no serial number: zeros in the digit fields, spaces elsewhere.
[[nodiscard]] SerialDetails blank_details();

// What a serial number is written with: "A" to "Z", "0" to "9" and "-".
[[nodiscard]] constexpr bool serial_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

enum class SerialForm { blank, malformed, well_formed };

// Well formed: 6 to 15 of "A" to "Z", "0" to "9" and "-" from the left,
// then only spaces. Blank: 15 spaces.
[[nodiscard]] SerialForm form_of(const Chars<15>& serial_no);

// The records of a numeros-serie.txt text, or the line and the reason
// (UTF-8) when a line is not a valid record.
[[nodiscard]] app::Result<std::vector<SerialRecord>> parse_serial_text(std::string_view text);

// A record as a row of numeros_serie (dates as AAAA-MM-DD, an unsold
// number's sale date empty), and back; a row that does not fit the fields
// is a damaged cadastro.
[[nodiscard]] Row serial_row(const SerialRecord& record);
[[nodiscard]] app::Result<SerialRecord> serial_record(const Row& row);
// A record as a line of numeros-serie.txt.
[[nodiscard]] std::string serial_text_line(const SerialRecord& record);

// The record of a serial number; nothing when the cadastro has none.
[[nodiscard]] app::Result<std::optional<SerialRecord>> find_serial(const Chars<15>& serial_no);

// Every serial number, in the order of the numbers.
[[nodiscard]] app::Result<std::vector<SerialRecord>> every_serial();

// A stretch of the cadastro, in the order of the numbers, by its index: up
// to `count` numbers before `key` (UTF-8, as param() gives it), or from
// `key` on, `key` itself included.
[[nodiscard]] app::Result<std::vector<SerialRecord>> serials_before(std::string_view key,
                                                                    std::size_t count);
[[nodiscard]] app::Result<std::vector<SerialRecord>> serials_from(std::string_view key,
                                                                  std::size_t count);

}  // namespace appdata
