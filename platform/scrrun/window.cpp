#include "platform/scrrun/window.h"

#include <array>
#include <string>

#include "modcall/cp1252.h"
#include "modcall/field.h"
#include "platform/kst/pages.h"
#include "platform/scrrun/encoding.h"

namespace scrrun {
namespace {

using appscreen::Form;
using appscreen::Place;

constexpr std::size_t width = 80;
constexpr std::string_view title = "Consulta de Número de Série";
constexpr Place title_at{0, 1};
constexpr Place id_at{0, width - 8};
constexpr std::size_t label_column = 2;
constexpr Place serial_at{2, label_column};
constexpr std::size_t serial_column = 21;
constexpr Place options_at{3, label_column};
constexpr std::size_t option_column = 3;
constexpr std::size_t chosen_value = 19;
constexpr std::size_t left_value = 24;
constexpr std::size_t right_label = 44;
constexpr std::size_t right_value = 64;

// The details panel a row at a time, its left detail and its right one
// (SN-DETAIL-n; 0 for none).
constexpr std::array<std::array<std::size_t, 2>, 6> detail_rows = {
    {{1, 2}, {3, 6}, {4, 0}, {5, 7}, {8, 9}, {10, 0}}};

// The footer's keys, in its order and with its words. The first row holds
// all of them but the last, which starts the second, before the hint.
struct KeyWords {
  std::string_view words;
  int number;
};
constexpr KeyWords footer_keys[] = {
    {"F5 Consultar", query_key}, {"F6 Detalhes", detail_key},         {"F7 Atualizar", refresh_key},
    {"F1 Ajuda", help_key},      {"F2 Ajuda do campo", ctx_help_key}, {"F9 Sobre", about_key},
    {"F10 Sair", quit_key},
};
constexpr std::size_t first_row_keys = std::size(footer_keys) - 1;
constexpr std::string_view other_keys =
    "Tab campo  ↑↓ 1-9 opção  Enter consulta  Sem F1…F10: Esc 5 = F5";
constexpr std::size_t key_gap = 2;

// Every byte shows, control bytes included.
std::string shown_bytes(std::string_view bytes) {
  return visible(app::without_trailing_spaces(bytes));
}

template <class F>
std::string field(const F& f) {
  return shown_bytes(f.view());
}

Form::Entry serial_entry(const ScreenData& d, const Dialogue& dialogue) {
  return {.label = "Número de série",
          .at = serial_at,
          .value_column = serial_column,
          .value = field(d.serial_no),
          .width = d.serial_no.width,
          .action = std::string(window_actions[0].word),
          .invalid = dialogue.serial_in_error(),
          .cursor = dialogue.cursor()};
}

Form::List option_list(const ScreenData& d, const Dialogue& dialogue) {
  Form::List list{.label = "Opções de consulta",
                  .at = options_at,
                  .item_column = option_column,
                  .current = dialogue.highlight(),
                  .action = std::string(window_actions[2].word)};
  for (std::size_t i = 0; i < option_count(d); ++i)
    list.items.push_back(shown_bytes(option_text(d, i)));
  return list;
}

Form::Group chosen_option(const ScreenData& d, std::size_t row) {
  return {std::nullopt,
          {{"Opção escolhida",
            field(d.option_text) + "  [" + field(d.option_program) + "]",
            {row, label_column},
            chosen_value}}};
}

Form::Group details(const ScreenData& d, std::size_t row) {
  Form::Group group;
  group.heading = Form::Text{.kind = Form::Text::Kind::heading,
                             .text = "Detalhes do número de série",
                             .at = {row, 0},
                             .width = width};
  const auto texts = kst::detail_texts(d, shown_bytes);
  const auto add = [&](std::size_t n, Place at, std::size_t value_column) {
    group.values.push_back({std::string(kst::detail_label(n)), texts[n - 1], at, value_column});
  };
  for (const auto& [left, right] : detail_rows) {
    ++row;
    add(left, {row, label_column}, left_value);
    if (right != 0) add(right, {row, right_label}, right_value);
  }
  return group;
}

// The keys from column 1 of their rows, two columns apart, and the hint
// after the last.
void add_footer_keys(Form& form, std::size_t row) {
  std::size_t column = 1;
  for (std::size_t i = 0; i < std::size(footer_keys); ++i) {
    if (i == first_row_keys) {
      ++row;
      column = 1;
    }
    const KeyWords& k = footer_keys[i];
    form.controls.push_back(Form::Button{
        std::string(k.words), {appscreen::Key::Name::function, 0, k.number}, Place{row, column}});
    column += cp1252::columns(k.words) + key_gap;
  }
  form.controls.push_back(Form::Text{
      .kind = Form::Text::Kind::hint, .text = std::string(other_keys), .at = {row, column}});
}

}  // namespace

Form window_form(const ScreenData& data, const Dialogue& dialogue) {
  Form form;
  form.title = title;
  form.id = main_window.substr(4);
  form.title_at = title_at;
  form.id_at = id_at;
  form.focus_look = {">", true};
  form.controls.push_back(
      Form::Text{.kind = Form::Text::Kind::rule, .at = {title_at.row + 1, 0}, .width = width});
  form.controls.push_back(serial_entry(data, dialogue));
  if (dialogue.focus() == Focus::serial) form.focus = form.controls.size() - 1;
  form.controls.push_back(option_list(data, dialogue));
  if (dialogue.focus() == Focus::options) form.focus = form.controls.size() - 1;
  // The rows under the options move down by as many as there are.
  const std::size_t below_options = options_at.row + 1 + option_count(data);
  form.controls.push_back(chosen_option(data, below_options));
  form.controls.push_back(details(data, below_options + 1));
  const std::size_t footer = below_options + 2 + detail_rows.size();
  form.controls.push_back(Form::Message{dialogue.message(), {footer, 1}});
  add_footer_keys(form, footer + 1);
  return form;
}

bool WindowForm::Shown::same(const ScreenData& d, const Dialogue& dialogue) const {
  return focus == dialogue.focus() && cursor == dialogue.cursor() &&
         highlight == dialogue.highlight() && invalid == dialogue.serial_in_error() &&
         message == dialogue.message() && app::bytes_of(data) == app::bytes_of(d);
}

const Form& WindowForm::of(const ScreenData& data, const Dialogue& dialogue) {
  if (shown_ && shown_->same(data, dialogue)) return form_;
  form_ = window_form(data, dialogue);
  shown_ = Shown{data,
                 dialogue.focus(),
                 dialogue.cursor(),
                 dialogue.highlight(),
                 dialogue.serial_in_error(),
                 dialogue.message()};
  return form_;
}

}  // namespace scrrun
