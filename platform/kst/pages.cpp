/*
 * Turns module parameters and cadastro answers into the labelled UTF-8 text of a page. Each detail
 * passes through detail_text, which picks the date, code, coded or plain form from the detail's
 * look, so that details and received parameters read alike. answer_for takes the search key from
 * the area by the module's identifier, and query_page wraps the resulting answer, or the notice
 * that stands in for it, in a page. Nothing is kept between calls.
 */
#include "platform/kst/pages.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "modcall/cp1252.h"
#include "modcall/outside/kstv2210.h"
#include "platform/kst/serial_details.h"
#include "platform/utility/messages.h"
#include "platform/utility/shown_text.h"

namespace kst {
namespace {

using utility::shown;

// The column where values start, counted from 0; a label of 22 columns or more pushes its value
// further right.
constexpr std::size_t label_width = 22;
constexpr std::string_view back_keys = "Enter ou Esc: voltar";

// SN-DETAIL-n under its label, from a field that holds it.
template <std::size_t N>
appscreen::Section::Value detail(const outside::DetailField<N>& field) {
  // N counts from 1, as in SN-DETAIL-n, while the table counts from 0.
  const outside::Detail& d = outside::details[N - 1];
  return {std::string(d.label), detail_text(d, field.view())};
}

// True for an empty view as well, since it holds no byte other than '0'.
bool zeros(std::string_view digits) { return digits.find_first_not_of('0') == std::string::npos; }

// Cuts YYYYMMDD by position: "20230115" gives "15", "01" and "2023". The field must have its eight
// bytes, as substr throws when it starts past the end.
std::string date_text(std::string_view date) {
  if (zeros(date)) return "-";
  return std::string(date.substr(6, 2)) + "/" + std::string(date.substr(4, 2)) + "/" +
         std::string(date.substr(0, 4));
}

// Leading zeros stay: "00012" is shown whole, and only a code made up of zeros becomes "-".
std::string code_text(std::string_view code) { return zeros(code) ? "-" : shown(code); }

// The meaning is looked up by the first byte alone, and front() needs the check for an empty code.
// A code without a meaning is shown bare.
std::string coded_text(std::string_view code, std::span<const CodeMeaning> codes, ShowBytes show) {
  const std::string_view meaning = code.empty() ? "" : meaning_of(codes, code.front());
  const std::string text = value_text(code, show);
  return meaning.empty() ? text : text + " (" + std::string(meaning) + ")";
}

// The flag in quotes, so that a space shows.
std::string flag_text(const Chars<1>& flag) { return "\"" + cp1252::to_utf8(flag.view()) + "\""; }

}  // namespace

// Pads by screen columns, not bytes, because accented letters take two bytes in UTF-8: "Número de
// série" is 15 columns and gets 7 spaces. The cap at label_width - 1 keeps the subtraction from
// wrapping around and leaves at least one space after a long label.
std::string labelled(std::string_view label, std::string_view value) {
  std::string line(label);
  line.append(label_width - std::min(label_width - 1, cp1252::columns(label)), ' ');
  return line.append(value);
}

// Emptiness is tested after the conversion, so a field of spaces also becomes "-" once `show` has
// dropped them.
std::string value_text(std::string_view field_bytes, ShowBytes show) {
  std::string text = show(field_bytes);
  return text.empty() ? "-" : text;
}

std::string coded_text(const Chars<1>& code, std::span<const CodeMeaning> codes, ShowBytes show) {
  return coded_text(code.view(), codes, show);
}

std::string detail_text(const outside::Detail& detail, std::string_view field_bytes,
                        ShowBytes show) {
  switch (detail.look) {
    case outside::Look::date:
      return date_text(field_bytes);
    case outside::Look::code:
      return code_text(field_bytes);
    case outside::Look::coded:
      return coded_text(field_bytes, detail.codes, show);
    case outside::Look::text:
      break;
  }
  return value_text(field_bytes, show);
}

std::vector<appscreen::Section::Value> detail_values(const SerialDetails& d) {
  std::vector<appscreen::Section::Value> values;
  outside::for_each_detail(d, [&](const outside::Detail& detail, const auto& field) {
    values.push_back({std::string(detail.label), detail_text(detail, field.view())});
  });
  return values;
}

std::vector<appscreen::Section::Value> serial_values(const Chars<15>& serial_no,
                                                     const SerialDetails& d) {
  std::vector<appscreen::Section::Value> values{{"Número de série", shown(serial_no)}};
  std::ranges::move(detail_values(d), std::back_inserter(values));
  return values;
}

// Layout c leaves the switch for the return at the end, so every path returns a value.
std::vector<appscreen::Section::Value> param_values(const app::CommonArea& area, Layout layout) {
  switch (layout) {
    case Layout::a: {
      const auto p = outside::params<outside::LayoutA>(area);
      return {{"Indicador", flag_text(p.ca_param_flag)}, {"Número de série", shown(p.serial_no)}};
    }
    case Layout::b: {
      const auto p = outside::params<outside::LayoutB>(area);
      return {{"Indicador", flag_text(p.ca_param_flag)},
              detail<8>(p.sn_detail_8),
              detail<9>(p.sn_detail_9)};
    }
    case Layout::c:
      break;
  }
  const auto p = outside::params<outside::LayoutC>(area);
  return {{"Indicador", flag_text(p.ca_param_flag)},
          {"Número de série", shown(p.serial_no)},
          detail<1>(p.sn_detail_1),
          detail<2>(p.sn_detail_2),
          detail<3>(p.sn_detail_3),
          detail<4>(p.sn_detail_4),
          detail<7>(p.sn_detail_7)};
}

// Goes through the status code and the message module, so the page carries the same wording that
// fill_notice gives a window.
std::string unreachable_text() {
  app::StatusCode code;
  code.set(outside::Kstv2210::serial_data_unavailable);
  app::Chars<62> text;
  utility::fill_notice(code, text);
  return shown(text);
}

// The three layouts are views of the same bytes, and only the one that belongs to `id` has
// meaningful fields. The choice here must agree with layout_for, which names the layout in
// query_page. An identifier not listed gets the status history.
Answer answer_for(std::string_view id, const app::CommonArea& area, std::string_view day) {
  using outside::params;
  const auto& a = params<outside::LayoutA>(area);
  const auto& b = params<outside::LayoutB>(area);
  const auto& c = params<outside::LayoutC>(area);
  if (id == "KSTP2231") return external_files(c.serial_no);
  if (id == "KSTP2232") return service_calls(c.serial_no);
  if (id == "KSTP2233") return general_data(a.serial_no);
  if (id == "KSTP2234") return warranties(c.serial_no, day);
  if (id == "KSTP2235") return customer(b.sn_detail_8, b.sn_detail_9);
  if (id == "KSTP2236") return notes(c.serial_no);
  if (id == "KSTP2237") return components(c.serial_no);
  if (id == "KSTP2238") return assemblies(c.serial_no);
  return status_history(c.serial_no);
}

appscreen::Page query_page(std::string_view id, std::string_view title, const app::CommonArea& area,
                           Answer answer, bool show_params) {
  appscreen::Page page{std::string(title), {}, std::string(back_keys)};
  if (answer) {
    // Only the sections are moved out; `answer` still counts as a success when it is tested again
    // below.
    page.sections = std::move(*answer);
  } else {
    page.sections.emplace_back().paragraphs.push_back(unreachable_text());
  }
  if (show_params) {
    const Layout layout = outside::layout_for(id);
    // Indexed by the enumerator's value, so the letters must keep the order of Layout.
    constexpr char layout_names[] = {'A', 'B', 'C'};
    appscreen::Section& received = page.sections.emplace_back();
    received.heading = "Módulo " + std::string(id) + ", parâmetros recebidos no leiaute " +
                       layout_names[static_cast<int>(layout)] + ":";
    received.values = param_values(area, layout);
    // The error's own text appears only here; without `show_params` the user sees just the general
    // notice.
    if (!answer) received.values.push_back({"Motivo", answer.error()});
  }
  return page;
}

}  // namespace kst
