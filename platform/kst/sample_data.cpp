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

constexpr std::size_t column_count = 11;
constexpr std::size_t shortest_serial = 6;

bool serial_char(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'; }

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Why a column cannot be read into its field; nullptr when it was.
template <std::size_t N>
const char* read_column(std::string_view text, Chars<N>& field) {
  const auto bytes = cp1252::from_utf8(text);
  if (!bytes) return "texto fora do Windows-1252 ou UTF-8 inválido";
  if (bytes->size() > N) return "texto longo demais para o campo";
  field.set(*bytes);
  return nullptr;
}

template <std::size_t N>
const char* read_column(std::string_view text, Digits<N>& field) {
  if (text.size() != N || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
    return "precisa de todos os dígitos do campo";
  std::memcpy(field.bytes, text.data(), N);
  return nullptr;
}

std::string_view column_name(std::size_t column) {
  return column == 0 ? "Número de série" : detail_label(column);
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

// Why a line is not a record; empty when `record` now holds it.
std::string read_record(std::string_view line, SerialRecord& record) {
  const auto columns = split_columns(line);
  if (!columns) return "esperadas 11 colunas separadas por \"|\"";
  SerialDetails& d = record.details;
  auto fields = std::tie(record.serial_no, d.sn_detail_1, d.sn_detail_2, d.sn_detail_3,
                         d.sn_detail_4, d.sn_detail_5, d.sn_detail_6, d.sn_detail_7, d.sn_detail_8,
                         d.sn_detail_9, d.sn_detail_10);
  std::size_t column = 0;
  const char* why = nullptr;
  // Column by column, stopping at the first that cannot be read.
  std::apply(
      [&](auto&... field) {
        ((why = read_column((*columns)[column], field), why == nullptr && ++column) && ...);
      },
      fields);
  if (why != nullptr) return std::string(column_name(column)) + ": " + why;
  if (form_of(record.serial_no) != SerialForm::well_formed) return "número de série mal formado";
  return {};
}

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
  const std::string_view text = serial_no.view();
  const auto end = text.find_last_not_of(' ');
  if (end == std::string_view::npos) return SerialForm::blank;
  const std::string_view value = text.substr(0, end + 1);
  if (value.size() < shortest_serial || !std::ranges::all_of(value, serial_char))
    return SerialForm::malformed;
  return SerialForm::well_formed;
}

std::optional<SampleData> parse_sample_data(std::string_view text, std::string& error) {
  SampleData data;
  for (std::size_t number = 1; !text.empty(); ++number) {
    const auto newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (skipped(line)) continue;

    SerialRecord record;
    std::string why = read_record(line, record);
    if (why.empty() && find_serial(data, record.serial_no) != nullptr)
      why = "número de série repetido";
    if (!why.empty()) {
      error = "linha " + std::to_string(number) + ": " + why;
      return std::nullopt;
    }
    data.push_back(record);
  }
  return data;
}

std::string sample_data_file() { return modcall::file_under_roots("DATA/KST/numeros-serie.txt"); }

std::optional<SampleData> load_sample_data(std::string& error) {
  const std::string file = sample_data_file();
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "não foi possível ler " + file;
    return std::nullopt;
  }
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  auto data = parse_sample_data(text, error);
  if (!data) error = file + ", " + error;
  return data;
}

const SerialRecord* find_serial(std::span<const SerialRecord> data, const Chars<15>& serial_no) {
  const auto it = std::ranges::find_if(
      data, [&](const SerialRecord& r) { return r.serial_no.equals(serial_no.view()); });
  return it == data.end() ? nullptr : &*it;
}

}  // namespace kst
