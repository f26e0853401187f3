/*
 * Moves serial-number records between fixed fields, database rows and text lines, and reads them
 * from numeros_serie. Both ways in, parse_serial_text for text and serial_record for rows, end in
 * record_of, which fills the fields in the order of serial_columns and names the column that
 * fails. The queries select their columns in that same order, so the column list, the record's
 * fields and the row must keep step. Rows carry dates with hyphens while fields and text lines
 * carry plain digits, and serial_row and serial_record convert between the two.
 */
#include "platform/data/serial_numbers.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <tuple>

namespace appdata {
namespace {

constexpr std::size_t column_count = std::size(serial_columns);
constexpr std::size_t shortest_serial = 6;

using outside::Detail;
using outside::Look;

// The columns of numeros_serie from the `first` on, in the order of the
// record's fields, as a statement reads them.
std::string select_columns(std::size_t first) {
  std::string text = "SELECT ";
  // Starting from 1 leaves out numero_serie, which is how find_serial reads the details alone; the
  // last column is followed by the FROM clause instead of a comma.
  for (std::size_t c = first; c < column_count; ++c)
    text.append(serial_columns[c]).append(c + 1 < column_count ? ", " : " FROM numeros_serie");
  return text;
}

const std::string& select_serials() {
  static const std::string select = select_columns(0);
  return select;
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A value read into its field, or the reason it cannot be.
template <std::size_t N>
app::Result<> read_column(std::string_view text, Chars<N>& field) {
  return fill(text, field);
}

template <std::size_t N>
app::Result<> read_column(std::string_view text, Digits<N>& field) {
  // Nothing is padded here: a Digits<5> field takes "00042" but refuses "42", and it refuses an
  // empty value too.
  if (text.size() != N || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
    return app::Failure{"precisa de todos os dígitos do campo"};
  std::memcpy(field.bytes, text.data(), N);
  return {};
}

// The fields of a record in the order of serial_columns.
auto fields_of(SerialRecord& r) {
  return std::tuple_cat(std::tie(r.serial_no), outside::detail_fields(r.details));
}

// Every value into its field, stopping at the first that cannot be read.
app::Result<SerialRecord> record_of(const std::array<std::string_view, column_count>& values) {
  SerialRecord record;
  // Goes up only after a value has been read, so when the chain stops it still points at the
  // column that failed and the message can name it.
  std::size_t column = 0;
  app::Result<> read;
  std::apply(
      [&](auto&... field) {
        ((read = read_column(values[column], field), read && ++column) && ...);
      },
      fields_of(record));
  if (!read)
    return app::Failure{"coluna " + std::string(serial_columns[column]) + ": " + read.error()};
  return record;
}

std::optional<std::array<std::string_view, column_count>> split_columns(std::string_view line) {
  std::array<std::string_view, column_count> columns;
  for (std::size_t i = 0; i < column_count; ++i) {
    const auto bar = line.find('|');
    // The bar must be missing at the last column and present at all the others, so both a short
    // line and one with an extra bar are refused.
    if ((bar == std::string_view::npos) != (i == column_count - 1)) return std::nullopt;
    columns[i] = trimmed(line.substr(0, bar));
    line.remove_prefix(bar == std::string_view::npos ? line.size() : bar + 1);
  }
  return columns;
}

// Blank must be tested first, because front() needs a character. A "#" counts only in the very
// first position, so an indented one is read as data.
bool skipped(std::string_view line) { return trimmed(line).empty() || line.front() == '#'; }

// "20230115" and "2023-01-15"; zeros and an empty date stand for none.
std::string iso_date(std::string_view d) {
  if (d.find_first_not_of('0') == std::string_view::npos) return {};
  return std::string(d.substr(0, 4)) + "-" + std::string(d.substr(4, 2)) + "-" +
         std::string(d.substr(6, 2));
}
std::string field_date(std::string_view iso) {
  if (iso.empty()) return "00000000";
  // Any other shape goes through unchanged, leaving the field's own check to judge it and name the
  // column.
  if (iso.size() != 10 || iso[4] != '-' || iso[7] != '-') return std::string(iso);
  return std::string(iso.substr(0, 4)) + std::string(iso.substr(5, 2)) +
         std::string(iso.substr(8, 2));
}

// The records of the rows a statement gave; a row that does not fit the
// fields is a damaged cadastro, and reported.
app::Result<std::vector<SerialRecord>> records_of(const app::Result<Rows>& rows) {
  if (!rows) return app::Failure{rows.error()};
  std::vector<SerialRecord> records;
  records.reserve(rows->size());
  for (const Row& row : *rows) {
    auto record = serial_record(row);
    if (!record) {
      report(record.error());
      // The records already converted are given up too, so callers get all the rows or none.
      return app::Failure{record.error()};
    }
    records.push_back(*record);
  }
  return records;
}

}  // namespace

SerialDetails blank_details() {
  SerialDetails d;
  outside::clear_details(d);
  return d;
}

SerialForm form_of(const Chars<15>& serial_no) {
  const std::string_view value = serial_no.trimmed();
  if (value.empty()) return SerialForm::blank;
  if (value.size() < shortest_serial || !std::ranges::all_of(value, serial_char))
    return SerialForm::malformed;
  return SerialForm::well_formed;
}

app::Result<std::vector<SerialRecord>> parse_serial_text(std::string_view text) {
  std::vector<SerialRecord> records;
  // Views into the caller's text, which stays in place while only the `text` view shrinks, so they
  // hold for the whole loop.
  std::set<std::string_view> seen;
  for (std::size_t number = 1; !text.empty(); ++number) {
    const auto newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Skipped lines still count, as the loop advances `number` on continue, so messages give the
    // line's place in the whole text.
    if (skipped(line)) continue;

    const auto at_line = [number](std::string_view why) {
      return app::Failure{"linha " + std::to_string(number) + ", " + std::string(why)};
    };
    const auto columns = split_columns(line);
    if (!columns)
      return at_line("esperadas " + std::to_string(column_count) + " colunas separadas por \"|\"");
    auto record = record_of(*columns);
    if (!record) return at_line(record.error());
    if (form_of(record->serial_no) != SerialForm::well_formed)
      return at_line("coluna numero_serie: número de série mal formado");
    if (!seen.insert((*columns)[0]).second)
      return at_line("coluna numero_serie: número de série repetido");
    records.push_back(*record);
  }
  return records;
}

Row serial_row(const SerialRecord& r) {
  Row row{param(r.serial_no)};
  outside::for_each_detail(r.details, [&](const Detail& detail, const auto& field) {
    if (detail.look == Look::date)
      row.push_back(iso_date(field.view()));
    else
      row.push_back(detail.digits() ? std::string(field.view()) : param(field.view()));
  });
  return row;
}

app::Result<SerialRecord> serial_record(const Row& row) {
  // Checked before the copy into `views`, which has room for just column_count values, and before
  // row[0] is used in a message.
  if (row.size() != column_count) return app::Failure{"numeros_serie: colunas faltando"};
  // Owns the converted dates that `views` points at, so it must live until record_of has copied
  // them.
  std::array<std::string, column_count> dates;
  std::array<std::string_view, column_count> views;
  std::ranges::copy(row, views.begin());
  for (std::size_t n = 1; n < column_count; ++n)
    if (outside::details[n - 1].look == Look::date) views[n] = dates[n] = field_date(row[n]);
  auto record = record_of(views);
  if (!record)
    return app::Failure{"numeros_serie, número de série \"" + row[0] + "\": " + record.error()};
  return record;
}

std::string serial_text_line(const SerialRecord& r) {
  std::string line = param(r.serial_no);
  outside::for_each_detail(r.details, [&line](const Detail& detail, const auto& field) {
    // Dates stay as the field's digits here, "20230115" and not "2023-01-15", because
    // parse_serial_text reads them without converting.
    line.append(" | ").append(detail.digits() ? std::string(field.view()) : param(field.view()));
  });
  return line;
}

app::Result<std::optional<SerialRecord>> find_serial(const Chars<15>& serial_no) {
  // The number is the one asked for: only its details are read, one column
  // fewer for SQLite to prepare and give back.
  static const std::string select_details = select_columns(1) + " WHERE numero_serie = ?";
  const std::string key[] = {param(serial_no)};
  auto rows = query(select_details, key);
  if (!rows) return app::Failure{rows.error()};
  if (rows->empty()) return std::optional<SerialRecord>{};
  Row& row = rows->front();
  // serial_record expects all the columns, so the number that the statement left out goes back in
  // front.
  row.insert(row.begin(), key[0]);
  auto record = serial_record(row);
  if (!record) {
    report(record.error());
    return app::Failure{record.error()};
  }
  return std::optional<SerialRecord>{*record};
}

app::Result<std::vector<SerialRecord>> every_serial() {
  return records_of(query(select_serials() + " ORDER BY numero_serie", {}));
}

app::Result<std::vector<SerialRecord>> serials_before(std::string_view key, std::size_t count) {
  const std::string bound[] = {std::string(key)};
  auto records = records_of(query(select_serials() +
                                      " WHERE numero_serie < ? ORDER BY numero_serie DESC LIMIT " +
                                      std::to_string(count),
                                  bound));
  // The descending order makes LIMIT keep the numbers nearest the key; with AAA001 to AAA004
  // before it and a count of 2, the rows come as AAA004, AAA003 and are turned round to AAA003,
  // AAA004.
  if (records) std::ranges::reverse(*records);
  return records;
}

// Takes >= where serials_before takes <, so the two stretches around one key meet without a gap or
// an overlap.
app::Result<std::vector<SerialRecord>> serials_from(std::string_view key, std::size_t count) {
  const std::string bound[] = {std::string(key)};
  return records_of(query(select_serials() +
                              " WHERE numero_serie >= ? ORDER BY numero_serie LIMIT " +
                              std::to_string(count),
                          bound));
}

}  // namespace appdata
