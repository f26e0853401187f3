#include "platform/scrrun/window.h"

#include <span>
#include <string>

#include "common/cp1252.h"
#include "common/field.h"
#include "platform/kst/serial_details.h"
#include "platform/scrrun/encoding.h"

namespace scrrun {
namespace {

constexpr std::size_t width = 80;
constexpr std::size_t serial_row = 2;
constexpr std::size_t serial_column = 21;  // after "  Número de série:  ["
constexpr std::size_t option_column = 3;   // where the highlight starts
constexpr std::size_t left_value = 24;
constexpr std::size_t right_label = 44;
constexpr std::size_t right_value = 64;

constexpr std::string_view title = " Consulta de Número de Série";
constexpr std::string_view rule = "─";
constexpr std::string_view keys[] = {
    " F5 Consultar  F6 Detalhes  F7 Atualizar  F1 Ajuda  F2 Ajuda do campo  F9 Sobre",
    " F10 Sair   Tab campo   ↑↓ Enter opção   Sem F1…F10: Esc e o número (Esc 5 = F5)",
};

void pad_to(std::string& row, std::size_t column) {
  for (std::size_t n = cp1252::columns(row); n < column; ++n) row += ' ';
}

std::string rules(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += rule;
  return out;
}

template <class F>
std::string field(const F& f) {
  return visible(app::without_trailing_spaces(f.view()));
}

// A one-letter code with its meaning, when it has one.
std::string coded(const app::Chars<1>& f, std::span<const kst::CodeMeaning> codes) {
  const std::string_view meaning = kst::meaning_of(codes, f.bytes[0]);
  return meaning.empty() ? field(f) : field(f) + " (" + std::string(meaning) + ")";
}

struct Detail {
  std::size_t number;  // SN-DETAIL-n
  std::string value;
};

std::string labelled(const Detail& d) { return std::string(kst::detail_label(d.number)) + ":"; }

std::string detail_row(const Detail& left) {
  std::string row = "  " + labelled(left);
  pad_to(row, left_value);
  return row + left.value;
}

std::string detail_row(const Detail& left, const Detail& right) {
  std::string row = detail_row(left);
  pad_to(row, right_label);
  row += labelled(right);
  pad_to(row, right_value);
  return row + right.value;
}

void add_header(appscreen::Form& form) {
  std::string top(title);
  pad_to(form.rows.emplace_back(top), width - 8);
  form.rows.back() += main_window.substr(4);
  form.rows.push_back(rules(width));
}

void add_serial(appscreen::Form& form, const ScreenData& data, const Dialogue& dialogue) {
  const bool focused = dialogue.focus() == Focus::serial;
  form.rows.push_back((focused ? ">" : " ") + std::string(" Número de série:  [") +
                      visible(data.serial_no.view()) + "]");
  form.marks.push_back({serial_row, serial_column, data.serial_no.width});
  if (focused)
    form.cursor = appscreen::Form::Mark{serial_row, serial_column + dialogue.cursor(), 0};
}

void add_options(appscreen::Form& form, const ScreenData& data, const Dialogue& dialogue) {
  const bool focused = dialogue.focus() == Focus::options;
  form.rows.push_back((focused ? ">" : " ") + std::string(" Opções de consulta:"));
  for (std::size_t i = 0; i < option_count(data); ++i) {
    const bool lit = i == dialogue.highlight();
    std::string row = std::string("   ") + (lit ? "*" : " ") + std::to_string(i + 1);
    pad_to(row, option_column + 4);
    row += visible(app::without_trailing_spaces(option_text(data, i)));
    if (lit && focused)
      form.marks.push_back({form.rows.size(), option_column, cp1252::columns(row) - option_column});
    form.rows.push_back(row);
  }
  form.rows.push_back("  Opção escolhida: " + field(data.option_text) + "  [" +
                      field(data.option_program) + "]");
}

void add_details(appscreen::Form& form, const ScreenData& d) {
  const std::string heading = "── Detalhes do número de série ";
  form.rows.push_back(heading + rules(width - cp1252::columns(heading)));
  const Detail d1{1, field(d.sn_detail_1)}, d2{2, field(d.sn_detail_2)},
      d3{3, field(d.sn_detail_3)}, d4{4, field(d.sn_detail_4)},
      d5{5, coded(d.sn_detail_5, kst::situations)}, d6{6, field(d.sn_detail_6)},
      d7{7, field(d.sn_detail_7)}, d8{8, coded(d.sn_detail_8, kst::customer_kinds)},
      d9{9, field(d.sn_detail_9)}, d10{10, field(d.sn_detail_10)};
  form.rows.push_back(detail_row(d1, d2));
  form.rows.push_back(detail_row(d3, d6));
  form.rows.push_back(detail_row(d4));
  form.rows.push_back(detail_row(d5, d7));
  form.rows.push_back(detail_row(d8, d9));
  form.rows.push_back(detail_row(d10));
}

void add_footer(appscreen::Form& form, const Dialogue& dialogue) {
  form.rows.push_back(dialogue.message().empty() ? "" : " " + dialogue.message());
  for (const auto k : keys) form.rows.emplace_back(k);
  form.footer = 1 + std::size(keys);
}

// The footer's keys as buttons, in its order and with its words.
struct KeyButton {
  std::string_view label;
  int number;
};
constexpr KeyButton buttons[] = {
    {"F5 Consultar", query_key}, {"F6 Detalhes", detail_key},         {"F7 Atualizar", refresh_key},
    {"F1 Ajuda", help_key},      {"F2 Ajuda do campo", ctx_help_key}, {"F9 Sobre", about_key},
    {"F10 Sair", quit_key},
};

appscreen::Form::Controls controls(const ScreenData& d, const Dialogue& dialogue) {
  appscreen::Form::Controls c;
  c.title = title.substr(1);
  c.id = main_window.substr(4);
  c.entry = {"Número de série", visible(app::without_trailing_spaces(d.serial_no.view())),
             d.serial_no.width, std::string(window_actions[0].word)};
  c.list.label = "Opções de consulta";
  for (std::size_t i = 0; i < option_count(d); ++i)
    c.list.items.push_back(visible(app::without_trailing_spaces(option_text(d, i))));
  c.list.current = dialogue.highlight();
  c.list.action = std::string(window_actions[2].word);
  c.list_focused = dialogue.focus() == Focus::options;
  const std::string program = field(d.option_program);
  c.groups.push_back({"",
                      {{"Opção escolhida",
                        field(d.option_text) + (program.empty() ? "" : "  [" + program + "]")}}});
  auto& details = c.groups.emplace_back();
  details.heading = "Detalhes do número de série";
  for (const Detail& detail :
       {Detail{1, field(d.sn_detail_1)}, Detail{2, field(d.sn_detail_2)},
        Detail{3, field(d.sn_detail_3)}, Detail{6, field(d.sn_detail_6)},
        Detail{4, field(d.sn_detail_4)}, Detail{5, coded(d.sn_detail_5, kst::situations)},
        Detail{7, field(d.sn_detail_7)}, Detail{8, coded(d.sn_detail_8, kst::customer_kinds)},
        Detail{9, field(d.sn_detail_9)}, Detail{10, field(d.sn_detail_10)}})
    details.values.push_back({std::string(kst::detail_label(detail.number)), detail.value});
  c.message = dialogue.message();
  for (const auto& b : buttons)
    c.buttons.push_back({std::string(b.label), {appscreen::Key::Name::function, 0, b.number}});
  return c;
}

}  // namespace

appscreen::Form window_form(const ScreenData& data, const Dialogue& dialogue) {
  appscreen::Form form;
  add_header(form);
  add_serial(form, data, dialogue);
  add_options(form, data, dialogue);
  add_details(form, data);
  add_footer(form, dialogue);
  form.controls = controls(data, dialogue);
  return form;
}

}  // namespace scrrun
