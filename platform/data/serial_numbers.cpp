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

constexpr std::string_view select_serials =
    "SELECT numero_serie, data_fabricacao, data_venda, codigo_produto, descricao_produto, "
    "situacao, uf_venda, filial_venda, tipo_cliente, codigo_cliente, lote FROM numeros_serie";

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
  if (text.size() != N || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
    return app::Failure{"precisa de todos os dígitos do campo"};
  std::memcpy(field.bytes, text.data(), N);
  return {};
}

// The fields of a record in the order of serial_columns.
auto fields_of(SerialRecord& r) {
  SerialDetails& d = r.details;
  return std::tie(r.serial_no, d.sn_detail_1, d.sn_detail_2, d.sn_detail_3, d.sn_detail_4,
                  d.sn_detail_5, d.sn_detail_6, d.sn_detail_7, d.sn_detail_8, d.sn_detail_9,
                  d.sn_detail_10);
}

// Every value into its field, stopping at the first that cannot be read.
app::Result<SerialRecord> record_of(const std::array<std::string_view, column_count>& values) {
  SerialRecord record;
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
    if ((bar == std::string_view::npos) != (i == column_count - 1)) return std::nullopt;
    columns[i] = trimmed(line.substr(0, bar));
    line.remove_prefix(bar == std::string_view::npos ? line.size() : bar + 1);
  }
  return columns;
}

bool skipped(std::string_view line) { return trimmed(line).empty() || line.front() == '#'; }

// "20230115" and "2023-01-15"; zeros and an empty date stand for none.
std::string iso_date(const Digits<8>& date) {
  if (date.is_zero()) return {};
  const std::string_view d = date.view();
  return std::string(d.substr(0, 4)) + "-" + std::string(d.substr(4, 2)) + "-" +
         std::string(d.substr(6, 2));
}
std::string field_date(std::string_view iso) {
  if (iso.empty()) return "00000000";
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
      return app::Failure{record.error()};
    }
    records.push_back(*record);
  }
  return records;
}

}  // namespace

SerialDetails blank_details() {
  SerialDetails d;
  app::fill_spaces(d);
  d.sn_detail_1.set(0);
  d.sn_detail_2.set(0);
  d.sn_detail_9.set(0);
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
  std::set<std::string_view> seen;
  for (std::size_t number = 1; !text.empty(); ++number) {
    const auto newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (skipped(line)) continue;

    const auto at_line = [number](std::string_view why) {
      return app::Failure{"linha " + std::to_string(number) + ", " + std::string(why)};
    };
    const auto columns = split_columns(line);
    if (!columns) return at_line("esperadas 11 colunas separadas por \"|\"");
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
  const SerialDetails& d = r.details;
  return {param(r.serial_no),      iso_date(d.sn_detail_1),
          iso_date(d.sn_detail_2), param(d.sn_detail_3),
          param(d.sn_detail_4),    param(d.sn_detail_5),
          param(d.sn_detail_6),    param(d.sn_detail_7),
          param(d.sn_detail_8),    std::string(d.sn_detail_9.view()),
          param(d.sn_detail_10)};
}

app::Result<SerialRecord> serial_record(const Row& row) {
  if (row.size() != column_count) return app::Failure{"numeros_serie: colunas faltando"};
  std::array<std::string, column_count> values;
  std::ranges::copy(row, values.begin());
  values[1] = field_date(values[1]);
  values[2] = field_date(values[2]);
  std::array<std::string_view, column_count> views;
  std::ranges::copy(values, views.begin());
  auto record = record_of(views);
  if (!record)
    return app::Failure{"numeros_serie, número de série \"" + row[0] + "\": " + record.error()};
  return record;
}

std::string serial_text_line(const SerialRecord& r) {
  const SerialDetails& d = r.details;
  std::string line;
  const auto column = [&line](std::string_view value) {
    if (!line.empty()) line += " | ";
    line += value;
  };
  column(param(r.serial_no));
  column(r.details.sn_detail_1.view());
  column(d.sn_detail_2.view());
  for (const std::string& text : {param(d.sn_detail_3), param(d.sn_detail_4), param(d.sn_detail_5),
                                  param(d.sn_detail_6), param(d.sn_detail_7), param(d.sn_detail_8)})
    column(text);
  column(d.sn_detail_9.view());
  column(param(d.sn_detail_10));
  return line;
}

app::Result<std::optional<SerialRecord>> find_serial(const Chars<15>& serial_no) {
  const std::string key[] = {param(serial_no)};
  const auto rows = query(std::string(select_serials) + " WHERE numero_serie = ?", key);
  if (!rows) return app::Failure{rows.error()};
  if (rows->empty()) return std::optional<SerialRecord>{};
  auto record = serial_record(rows->front());
  if (!record) {
    report(record.error());
    return app::Failure{record.error()};
  }
  return std::optional<SerialRecord>{*record};
}

app::Result<std::vector<SerialRecord>> every_serial() {
  return records_of(query(std::string(select_serials) + " ORDER BY numero_serie", {}));
}

app::Result<std::vector<SerialRecord>> serials_before(std::string_view key, std::size_t count) {
  const std::string bound[] = {std::string(key)};
  auto records = records_of(query(std::string(select_serials) +
                                      " WHERE numero_serie < ? ORDER BY numero_serie DESC LIMIT " +
                                      std::to_string(count),
                                  bound));
  if (records) std::ranges::reverse(*records);
  return records;
}

app::Result<std::vector<SerialRecord>> serials_from(std::string_view key, std::size_t count) {
  const std::string bound[] = {std::string(key)};
  return records_of(query(std::string(select_serials) +
                              " WHERE numero_serie >= ? ORDER BY numero_serie LIMIT " +
                              std::to_string(count),
                          bound));
}

}  // namespace appdata
