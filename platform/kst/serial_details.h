// The ten details of a serial number as the validator KSTV2210 fills them,
// SN-DETAIL-1 to SN-DETAIL-10, numbered by their place in its argument list,
// with the labels the windows show for them (UTF-8).
//
//   n  width  kind         meaning
//   1    8    digits       date of manufacture, YYYYMMDD
//   2    8    digits       date of sale, YYYYMMDD; zeros while unsold
//   3   16    characters   product code
//   4   55    characters   product description
//   5    1    character    situation, one of `situations`
//   6    2    characters   state (UF) of the sale
//   7    4    characters   selling branch
//   8    1    character    kind of customer, one of `customer_kinds`
//   9    5    digits       customer code
//  10   20    characters   manufacturing batch
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "platform/data/serial_numbers.h"

namespace kst {

using appdata::blank_details;
using appdata::form_of;
using appdata::serial_char;
using appdata::SerialDetails;
using appdata::SerialForm;
using appdata::SerialRecord;

inline constexpr std::array<std::string_view, 10> detail_labels = {
    "Data de fabricação", "Data de venda",      "Código do produto", "Descrição do produto",
    "Situação",           "UF da venda",        "Filial de venda",   "Tipo de cliente",
    "Código do cliente",  "Lote de fabricação",
};

// The label of SN-DETAIL-n, n from 1 to 10.
constexpr std::string_view detail_label(std::size_t n) { return detail_labels[n - 1]; }

struct CodeMeaning {
  char code;
  std::string_view meaning;
};

// SN-DETAIL-5.
inline constexpr CodeMeaning situations[] = {
    {'A', "Ativo"},     {'B', "Bloqueado"},   {'R', "Em reparo"},
    {'S', "Sucateado"}, {'T', "Em trânsito"},
};

// SN-DETAIL-8.
inline constexpr CodeMeaning customer_kinds[] = {
    {'F', "Pessoa física"},
    {'J', "Pessoa jurídica"},
    {'R', "Revenda"},
};

// The meaning of a code; empty when the code has none.
constexpr std::string_view meaning_of(std::span<const CodeMeaning> codes, char code) {
  for (const CodeMeaning& c : codes)
    if (c.code == code) return c.meaning;
  return {};
}

}  // namespace kst
