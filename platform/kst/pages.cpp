#include "platform/kst/pages.h"

#include <algorithm>
#include <iterator>

#include "common/cp1252.h"
#include "platform/kst/serial_details.h"
#include "platform/utility/shown_text.h"

namespace kst {
namespace {

using utility::shown;

constexpr std::size_t label_width = 22;
constexpr std::string_view back_keys = "Enter ou Esc: voltar";
constexpr std::string_view choose_keys = "Setas: mover   Enter: escolher   Esc: voltar sem trocar";

std::string labelled(std::string_view label, std::string_view value) {
  std::string line(label);
  line.append(label_width - std::min(label_width - 1, cp1252::columns(label)), ' ');
  return line.append(value);
}

std::string detail(std::size_t n, std::string_view value) {
  return labelled(detail_label(n), value);
}

// The flag in quotes, so that a space shows.
std::string flag_text(const Chars<1>& flag) { return "\"" + cp1252::to_utf8(flag.view()) + "\""; }

void indent_into(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) to.push_back("  " + line);
}

std::vector<std::string> serial_answer(const Chars<15>& serial_no, const SampleData& data) {
  if (form_of(serial_no) == SerialForm::blank) return {"Nenhum número de série recebido."};
  const SerialRecord* record = find_serial(data, serial_no);
  if (record == nullptr)
    return {"Número de série \"" + shown(serial_no) + "\" não encontrado no cadastro."};
  std::vector<std::string> lines{labelled("Número de série", shown(serial_no))};
  std::ranges::move(detail_lines(record->details), std::back_inserter(lines));
  return lines;
}

std::vector<std::string> customer_answer(const outside::LayoutB& p, const SampleData& data) {
  std::vector<std::string> lines;
  for (const SerialRecord& r : data)
    if (r.details.sn_detail_8.equals(p.sn_detail_8.view()) &&
        std::is_eq(app::compare_digits(r.details.sn_detail_9, p.sn_detail_9)))
      lines.push_back(shown(r.serial_no) + "  " + shown(r.details.sn_detail_4));
  if (lines.empty()) return {"Nenhum número de série deste cliente no cadastro."};
  lines.insert(lines.begin(), "Números de série do cliente:");
  return lines;
}

std::vector<std::string> answer(const app::CommonArea& area, Layout layout,
                                const SampleData& data) {
  switch (layout) {
    case Layout::a:
      return serial_answer(outside::params<outside::LayoutA>(area).serial_no, data);
    case Layout::b:
      return customer_answer(outside::params<outside::LayoutB>(area), data);
    case Layout::c:
      break;
  }
  return serial_answer(outside::params<outside::LayoutC>(area).serial_no, data);
}

}  // namespace

std::string value_text(std::string_view field_bytes, ShowBytes show) {
  std::string text = show(field_bytes);
  return text.empty() ? "-" : text;
}

std::string code_text(const Digits<5>& code) { return code.is_zero() ? "-" : shown(code); }

std::string coded_text(const Chars<1>& code, std::span<const CodeMeaning> codes, ShowBytes show) {
  const std::string_view meaning = meaning_of(codes, code.bytes[0]);
  const std::string text = value_text(code.view(), show);
  return meaning.empty() ? text : text + " (" + std::string(meaning) + ")";
}

std::string date_text(const Digits<8>& date) {
  if (date.is_zero()) return "-";
  const std::string_view d = date.view();
  return std::string(d.substr(6, 2)) + "/" + std::string(d.substr(4, 2)) + "/" +
         std::string(d.substr(0, 4));
}

std::vector<std::string> detail_lines(const SerialDetails& d) {
  const auto texts = detail_texts(d);
  std::vector<std::string> lines;
  for (std::size_t n = 1; n <= texts.size(); ++n) lines.push_back(detail(n, texts[n - 1]));
  return lines;
}

std::vector<std::string> param_lines(const app::CommonArea& area, Layout layout) {
  switch (layout) {
    case Layout::a: {
      const auto p = outside::params<outside::LayoutA>(area);
      return {labelled("Indicador", flag_text(p.ca_param_flag)),
              labelled("Número de série", shown(p.serial_no))};
    }
    case Layout::b: {
      const auto p = outside::params<outside::LayoutB>(area);
      return {labelled("Indicador", flag_text(p.ca_param_flag)),
              detail(8, coded_text(p.sn_detail_8, customer_kinds)),
              detail(9, code_text(p.sn_detail_9))};
    }
    case Layout::c:
      break;
  }
  const auto p = outside::params<outside::LayoutC>(area);
  return {labelled("Indicador", flag_text(p.ca_param_flag)),
          labelled("Número de série", shown(p.serial_no)),
          detail(1, date_text(p.sn_detail_1)),
          detail(2, date_text(p.sn_detail_2)),
          detail(3, value_text(p.sn_detail_3.view())),
          detail(4, value_text(p.sn_detail_4.view())),
          detail(7, value_text(p.sn_detail_7.view()))};
}

appscreen::Page detail_page(const Chars<15>& serial_no, const app::Result<SampleData>& sample) {
  appscreen::Page page{"Detalhes do Número de Série", {}, std::string(back_keys)};
  if (!sample) {
    page.lines = {"Cadastro indisponível: " + sample.error()};
    return page;
  }
  page.lines = serial_answer(serial_no, *sample);
  page.lines.emplace_back();
  page.lines.emplace_back("Para trocar de número, escolha outro do cadastro:");
  page.keys = choose_keys;
  return page;
}

std::vector<std::string> serial_items(const SampleData& data) {
  std::vector<std::string> items;
  for (const SerialRecord& r : data)
    items.push_back(labelled(shown(r.serial_no), shown(r.details.sn_detail_4)));
  return items;
}

appscreen::Page query_page(std::string_view id, std::string_view title, const app::CommonArea& area,
                           const app::Result<SampleData>& sample) {
  const Layout layout = outside::layout_for(id);
  constexpr char layout_names[] = {'A', 'B', 'C'};
  appscreen::Page page{std::string(title), {}, std::string(back_keys)};
  page.lines.push_back("Módulo " + std::string(id) + ", parâmetros recebidos no leiaute " +
                       layout_names[static_cast<int>(layout)] + ":");
  indent_into(page.lines, param_lines(area, layout));
  page.lines.emplace_back();
  page.lines.emplace_back("Resposta do cadastro:");
  if (sample)
    indent_into(page.lines, answer(area, layout, *sample));
  else
    page.lines.push_back("  Cadastro indisponível: " + sample.error());
  return page;
}

}  // namespace kst
