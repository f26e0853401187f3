#include "platform/scrrun/window.h"

#include <span>
#include <string>

#include "modcall/cp1252.h"
#include "modcall/field.h"
#include "platform/kst/pages.h"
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

// The footer's keys, in its order and with its words: the terminal's and the
// script's rows and the browser's buttons.
struct KeyButton {
  std::string_view label;
  int number;
};
constexpr KeyButton buttons[] = {
    {"F5 Consultar", query_key}, {"F6 Detalhes", detail_key},         {"F7 Atualizar", refresh_key},
    {"F1 Ajuda", help_key},      {"F2 Ajuda do campo", ctx_help_key}, {"F9 Sobre", about_key},
    {"F10 Sair", quit_key},
};
// The first row holds all of them but the last, which the second row starts.
constexpr std::size_t first_row_keys = std::size(buttons) - 1;
constexpr std::string_view other_keys =
    "  Tab campo  ↑↓ 1-9 opção  Enter consulta  Sem F1…F10: Esc 5 = F5";

void pad_to(std::string& row, std::size_t column) {
  for (std::size_t n = cp1252::columns(row); n < column; ++n) row += ' ';
}

std::string rules(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += rule;
  return out;
}

// Every byte shows, control bytes included.
std::string shown_bytes(std::string_view bytes) {
  return visible(app::without_trailing_spaces(bytes));
}

template <class F>
std::string field(const F& f) {
  return shown_bytes(f.view());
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
  if (focused) form.marks.push_back({serial_row, serial_column, data.serial_no.width});
  form.spots.push_back({{serial_row, serial_column, data.serial_no.width},
                        {appscreen::Key::Name::point, 0, serial_spot}});
  if (focused)
    form.cursor = appscreen::Form::Mark{serial_row, serial_column + dialogue.cursor(), 0};
}

void add_options(appscreen::Form& form, const ScreenData& data, const Dialogue& dialogue) {
  const bool focused = dialogue.focus() == Focus::options;
  // The highlighted option's place in the list, as "3/9".
  const std::string place = option_count(data) > 0
                                ? " " + std::to_string(dialogue.highlight() + 1) + "/" +
                                      std::to_string(option_count(data))
                                : "";
  form.rows.push_back((focused ? ">" : " ") + std::string(" Opções de consulta:") + place);
  for (std::size_t i = 0; i < option_count(data); ++i) {
    const bool lit = i == dialogue.highlight();
    std::string row = std::string("   ") + (lit ? "*" : " ") + std::to_string(i + 1);
    pad_to(row, option_column + 4);
    row += visible(app::without_trailing_spaces(option_text(data, i)));
    const appscreen::Form::Mark place{form.rows.size(), option_column,
                                      cp1252::columns(row) - option_column};
    if (lit && focused) form.marks.push_back(place);
    form.spots.push_back({place, {appscreen::Key::Name::point, 0, static_cast<int>(i + 1)}});
    form.rows.push_back(row);
  }
  form.rows.push_back("  Opção escolhida: " + field(data.option_text) + "  [" +
                      field(data.option_program) + "]");
}

void add_details(appscreen::Form& form, const ScreenData& d) {
  const std::string heading = "── Detalhes do número de série ";
  form.rows.push_back(heading + rules(width - cp1252::columns(heading)));
  const auto texts = kst::detail_texts(d, shown_bytes);
  const auto at = [&](std::size_t n) { return Detail{n, texts[n - 1]}; };
  const Detail d1 = at(1), d2 = at(2), d3 = at(3), d4 = at(4), d5 = at(5), d6 = at(6), d7 = at(7),
               d8 = at(8), d9 = at(9), d10 = at(10);
  form.rows.push_back(detail_row(d1, d2));
  form.rows.push_back(detail_row(d3, d6));
  form.rows.push_back(detail_row(d4));
  form.rows.push_back(detail_row(d5, d7));
  form.rows.push_back(detail_row(d8, d9));
  form.rows.push_back(detail_row(d10));
}

// A click on a key's hint ("F5 Consultar", up to the next double space)
// presses the key.
void add_key_spots(appscreen::Form& form, std::size_t row) {
  const std::u32string text = cp1252::decode_utf8(form.rows[row]);
  for (std::size_t at = 0; (at = text.find(U" F", at)) != std::u32string::npos;) {
    const std::size_t start = at + 1;
    std::size_t end = start + 1;
    int number = 0;
    while (end < text.size() && text[end] >= U'0' && text[end] <= U'9')
      number = number * 10 + static_cast<int>(text[end++] - U'0');
    at = end;
    if (number < 1 || number > 12 || end >= text.size() || text[end] != U' ') continue;
    const std::size_t stop = std::min(text.find(U"  ", end), text.size());
    form.spots.push_back({{row, start, stop - start}, {appscreen::Key::Name::function, 0, number}});
  }
}

void add_footer(appscreen::Form& form, const Dialogue& dialogue) {
  form.rows.push_back(dialogue.message().empty() ? "" : " " + dialogue.message());
  std::string first;
  for (std::size_t i = 0; i < first_row_keys; ++i)
    first += (i == 0 ? " " : "  ") + std::string(buttons[i].label);
  form.rows.push_back(std::move(first));
  form.rows.push_back(" " + std::string(buttons[first_row_keys].label) + std::string(other_keys));
  for (const std::size_t row : {form.rows.size() - 2, form.rows.size() - 1})
    add_key_spots(form, row);
  form.footer = 3;
}

appscreen::Form::Controls controls(const ScreenData& d, const Dialogue& dialogue) {
  appscreen::Form::Controls c;
  c.title = title.substr(1);
  c.id = main_window.substr(4);
  c.entry = {"Número de série", visible(app::without_trailing_spaces(d.serial_no.view())),
             d.serial_no.width, std::string(window_actions[0].word), dialogue.serial_in_error()};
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
  // In the order of the terminal's rows, left to right.
  const auto texts = kst::detail_texts(d, shown_bytes);
  for (const std::size_t n : {1, 2, 3, 6, 4, 5, 7, 8, 9, 10})
    details.values.push_back({std::string(kst::detail_label(n)), texts[n - 1]});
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

bool WindowForm::Shown::same(const ScreenData& d, const Dialogue& dialogue) const {
  return focus == dialogue.focus() && cursor == dialogue.cursor() &&
         highlight == dialogue.highlight() && message == dialogue.message() &&
         app::bytes_of(data) == app::bytes_of(d);
}

const appscreen::Form& WindowForm::of(const ScreenData& data, const Dialogue& dialogue) {
  if (shown_ && shown_->same(data, dialogue)) return form_;
  form_ = window_form(data, dialogue);
  shown_ =
      Shown{data, dialogue.focus(), dialogue.cursor(), dialogue.highlight(), dialogue.message()};
  return form_;
}

}  // namespace scrrun
