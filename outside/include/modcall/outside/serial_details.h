// The details of a serial number that the validator KSTV2210 fills,
// SN-DETAIL-1 to SN-DETAIL-10, numbered by their place in its argument list.
// This table is the one place that says what each detail is called, what
// field holds it and how it shows; every list, count and order of the
// details (the validator's arguments, SCREEN-DATA's fields, the cadastro's
// columns, the pages and the windows) comes from it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "modcall/field.h"

namespace outside {

// A one-character code and what it means (UTF-8).
struct CodeMeaning {
  char code;
  std::string_view meaning;
};

inline constexpr CodeMeaning situations[] = {
    {'A', "Ativo"},     {'B', "Bloqueado"},   {'R', "Em reparo"},
    {'S', "Sucateado"}, {'T', "Em trânsito"},
};

inline constexpr CodeMeaning customer_kinds[] = {
    {'F', "Pessoa física"},
    {'J', "Pessoa jurídica"},
    {'R', "Revenda"},
};

// How a detail's value shows, and so what kind of field holds it.
enum class Look {
  date,   // display digits YYYYMMDD, shown as DD/MM/YYYY; zeros for none
  code,   // display digits, shown as they are; zeros for none
  text,   // characters, shown without their padding
  coded,  // characters, shown with the meaning of the code when it has one
};

struct Detail {
  std::string_view name;  // as the cadastro's column and the screen sets call it
  std::size_t width;
  Look look;
  std::string_view label;                   // UTF-8; a screen set may give its own
  std::span<const CodeMeaning> codes = {};  // of a coded detail

  [[nodiscard]] constexpr bool digits() const noexcept {
    return look == Look::date || look == Look::code;
  }
};

// details[n - 1] is SN-DETAIL-n.
inline constexpr Detail details[] = {
    {"data_fabricacao", 8, Look::date, "Data de fabricação"},
    {"data_venda", 8, Look::date, "Data de venda"},  // zeros while unsold
    {"codigo_produto", 16, Look::text, "Código do produto"},
    {"descricao_produto", 55, Look::text, "Descrição do produto"},
    {"situacao", 1, Look::coded, "Situação", situations},
    {"uf_venda", 2, Look::text, "UF da venda"},
    {"filial_venda", 4, Look::text, "Filial de venda"},
    {"tipo_cliente", 1, Look::coded, "Tipo de cliente", customer_kinds},
    {"codigo_cliente", 5, Look::code, "Código do cliente"},
    {"lote", 20, Look::text, "Lote de fabricação"},
};
inline constexpr std::size_t detail_count = std::size(details);

// The field that holds SN-DETAIL-n.
template <std::size_t N>
using DetailField = std::conditional_t<details[N - 1].digits(), app::Digits<details[N - 1].width>,
                                       app::Chars<details[N - 1].width>>;

// The fields SN-DETAIL-1 to SN-DETAIL-10 of a record that holds them under
// those names, whatever their order in it, in the table's order.
template <class Record>
[[nodiscard]] constexpr auto detail_fields(Record& r) noexcept {
  return std::tie(r.sn_detail_1, r.sn_detail_2, r.sn_detail_3, r.sn_detail_4, r.sn_detail_5,
                  r.sn_detail_6, r.sn_detail_7, r.sn_detail_8, r.sn_detail_9, r.sn_detail_10);
}

// Whether every detail field of a record is the field the table gives it.
template <class Record>
[[nodiscard]] consteval bool holds_details() {
  using Fields = decltype(detail_fields(std::declval<Record&>()));
  if constexpr (std::tuple_size_v<Fields> != detail_count) {
    return false;
  } else {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return (std::is_same_v<std::remove_cvref_t<std::tuple_element_t<I, Fields>>,
                             DetailField<I + 1>> &&
              ...);
    }
    (std::make_index_sequence<detail_count>{});
  }
}

// visit(detail, field) for every detail of a record, in the table's order.
template <class Record, class Visit>
constexpr void for_each_detail(Record& r, Visit&& visit) {
  static_assert(holds_details<std::remove_const_t<Record>>());
  std::apply(
      [&](auto&... field) {
        std::size_t n = 0;
        (visit(details[n++], field), ...);
      },
      detail_fields(r));
}

// Details of no serial number: zeros in the digit fields, spaces elsewhere.
template <class Record>
constexpr void clear_details(Record& r) noexcept {
  for_each_detail(r, [](const Detail& d, auto& field) {
    std::ranges::fill(field.bytes, d.digits() ? '0' : ' ');
  });
}

// The details in the order of the validator's arguments.
struct SerialDetails {
  DetailField<1> sn_detail_1;
  DetailField<2> sn_detail_2;
  DetailField<3> sn_detail_3;
  DetailField<4> sn_detail_4;
  DetailField<5> sn_detail_5;
  DetailField<6> sn_detail_6;
  DetailField<7> sn_detail_7;
  DetailField<8> sn_detail_8;
  DetailField<9> sn_detail_9;
  DetailField<10> sn_detail_10;
};
static_assert(app::Record<SerialDetails>);

}  // namespace outside
