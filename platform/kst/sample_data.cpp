/*
 * Turns a UTF-8 text of "|"-separated lines into serial number records and looks them up.
 * load_sample_data reads the whole file and hands it to parse_sample_data, which cuts it into
 * lines; read_record splits a line into columns and converts them to fixed-width fields. A failure
 * travels back up with the column, line and file put in front of its reason. The first bad line
 * ends the parse, so a caller gets either the full set or none.
 */
#include "platform/kst/sample_data.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <tuple>

#include "common/cp1252.h"
#include "common/module_call.h"
#include "platform/kst/serial_details.h"

namespace kst {
namespace {

// The serial number and its ten details; it must match the number of fields tied in read_record,
// which indexes the columns by field.
constexpr std::size_t column_count = 11;
constexpr std::size_t shortest_serial = 6;

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // Without this return, substr would throw on npos.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A column read into its field, or the reason it cannot be.
template <std::size_t N>
app::Result<> read_column(std::string_view text, Chars<N>& field) {
  const auto bytes = cp1252::from_utf8(text);
  if (!bytes) return app::Failure{"texto fora do Windows-1252 ou UTF-8 inválido"};
  // Measured after the conversion, since the field counts Windows-1252 bytes: "ção" takes 5 bytes
  // in UTF-8 but 3 here.
  if (bytes->size() > N) return app::Failure{"texto longo demais para o campo"};
  field.set(*bytes);
  return {};
}

template <std::size_t N>
app::Result<> read_column(std::string_view text, Digits<N>& field) {
  // The length must be exact because the copy below neither pads nor checks: "123" is refused for
  // an 8-digit field, as is an empty column.
  if (text.size() != N || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
    return app::Failure{"precisa de todos os dígitos do campo"};
  std::memcpy(field.bytes, text.data(), N);
  return {};
}

std::string_view column_name(std::size_t column) {
  return column == 0 ? "Número de série" : detail_label(column);
}

std::optional<std::array<std::string_view, column_count>> split_columns(std::string_view line) {
  std::array<std::string_view, column_count> columns;
  for (std::size_t i = 0; i < column_count; ++i) {
    const auto bar = line.find('|');
    // The bar must be missing at the last column and only there, so a line holds exactly 10 bars;
    // an eleventh fails at the last column, a shortage before it.
    if ((bar == std::string_view::npos) != (i == column_count - 1)) return std::nullopt;
    columns[i] = trimmed(line.substr(0, bar));
    line.remove_prefix(bar == std::string_view::npos ? line.size() : bar + 1);
  }
  return columns;
}

// The record a line holds, or the reason it holds none.
app::Result<SerialRecord> read_record(std::string_view line) {
  const auto columns = split_columns(line);
  if (!columns) return app::Failure{"esperadas 11 colunas separadas por \"|\""};
  SerialRecord record;
  SerialDetails& d = record.details;
  auto fields = std::tie(record.serial_no, d.sn_detail_1, d.sn_detail_2, d.sn_detail_3,
                         d.sn_detail_4, d.sn_detail_5, d.sn_detail_6, d.sn_detail_7, d.sn_detail_8,
                         d.sn_detail_9, d.sn_detail_10);
  // Raised only after a successful read, so on failure it still indexes the column to name in the
  // message.
  std::size_t column = 0;
  app::Result<> read;
  // Column by column, stopping at the first that cannot be read.
  std::apply(
      [&](auto&... field) {
        ((read = read_column((*columns)[column], field), read && ++column) && ...);
      },
      fields);
  if (!read) return app::Failure{std::string(column_name(column)) + ": " + read.error()};
  if (form_of(record.serial_no) != SerialForm::well_formed)
    return app::Failure{"número de série mal formado"};
  return record;
}

// The emptiness test comes first because front() needs a character. "#" counts only at the very
// start: with a space before it, the line is read as a record.
bool skipped(std::string_view line) { return trimmed(line).empty() || line.front() == '#'; }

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

app::Result<SampleData> parse_sample_data(std::string_view text) {
  SampleData data;
  // Skipped lines are counted too, so the number in a message is the line's place in the file.
  for (std::size_t number = 1; !text.empty(); ++number) {
    const auto newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (skipped(line)) continue;

    const auto record = read_record(line);
    const auto at_line = [number](std::string_view why) {
      return app::Failure{"linha " + std::to_string(number) + ": " + std::string(why)};
    };
    if (!record) return at_line(record.error());
    // find_serial returns the first match, so a repeated number's second record could never be
    // reached.
    if (find_serial(data, record->serial_no) != nullptr) return at_line("número de série repetido");
    data.push_back(*record);
  }
  return data;
}

std::string sample_data_file() { return modcall::file_under_roots("DATA/KST/numeros-serie.txt"); }

app::Result<SampleData> load_sample_data() {
  const std::string file = sample_data_file();
  std::ifstream in(file, std::ios::binary);
  if (!in) return app::Failure{"não foi possível ler " + file};
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  auto data = parse_sample_data(text);
  if (!data) return app::Failure{file + ", " + data.error()};
  return data;
}

// The pointer leads into the caller's own records and lasts only while they stay in place.
const SerialRecord* find_serial(std::span<const SerialRecord> data, const Chars<15>& serial_no) {
  const auto it = std::ranges::find_if(
      data, [&](const SerialRecord& r) { return r.serial_no.equals(serial_no.view()); });
  return it == data.end() ? nullptr : &*it;
}

}  // namespace kst
