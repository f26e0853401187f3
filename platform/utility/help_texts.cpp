/*
 * Keeps the help of a query window in constant tables and turns it into pages. Each topic ties an
 * object name to a title and a span of lines. The manual page walks the whole table, while the
 * context page looks up one name through help_topic and falls back to a line naming the object
 * when nothing matches. Both end with the same key hint.
 */
#include "platform/utility/help_texts.h"

#include <algorithm>
#include <array>

#include "platform/utility/shown_text.h"

namespace utility {
namespace {

constexpr std::string_view window_lines[] = {
    "Informe um número de série e saia do campo: o número é validado e os",
    "detalhes do produto aparecem na janela. Escolha na lista o tipo de",
    "consulta e inicie a consulta; o módulo da consulta mostra a resposta e,",
    "ao voltar, a janela continua onde estava. As teclas de cada ação",
    "aparecem no rodapé da janela.",
};
constexpr std::string_view serial_lines[] = {
    "De 6 a 15 caracteres: letras maiúsculas de A a Z, dígitos e hífen.",
    "Ao sair do campo depois de alterá-lo, o número é procurado no cadastro",
    "e os dez detalhes do produto são preenchidos.",
};
constexpr std::string_view option_lines[] = {
    "A lista traz os nove tipos de consulta. A opção escolhida decide qual",
    "módulo responde e quais dados do número de série ele recebe.",
};
constexpr std::string_view level_lines[] = {
    "Cada opção exige um nível de acesso. Se o seu nível não bastar para a",
    "opção escolhida, uma mensagem avisa e a consulta não é iniciada.",
};
constexpr std::string_view detail_lines[] = {
    "Mostra todos os detalhes do número atual e permite escolher outro",
    "número do cadastro, que volta para o campo da janela.",
};
constexpr std::string_view about_lines[] = {
    "Mostra a versão, a data e o identificador do programa.",
};

// The order here is the order of the manual. The spans point at the arrays above, so those need
// static storage. The 6 has to follow the number of rows: a lower one does not compile, a higher
// one leaves an empty topic.
constexpr std::array<HelpTopic, 6> topics = {{
    {"WIN-KSTP2210", "Consulta de Número de Série", window_lines},
    {"NUMERO-SERIE", "Número de série", serial_lines},
    {"OPCAO-CONSULTA", "Opção de consulta", option_lines},
    {"PRIO-MATRICULA", "Nível de acesso", level_lines},
    {"WIN-KSTP2211", "Detalhes do número de série", detail_lines},
    {"SOBRE", "Sobre", about_lines},
}};

constexpr std::string_view keys = "Enter ou Esc: voltar";

}  // namespace

const HelpTopic* help_topic(const app::Chars<18>& object_name) {
  const auto it = std::ranges::find_if(
      topics, [&](const HelpTopic& t) { return object_name.equals(t.object); });
  // Points into the constant table, so it stays valid for the whole run and the caller frees
  // nothing.
  return it == topics.end() ? nullptr : &*it;
}

appscreen::Page manual_page() {
  appscreen::Page page{"Ajuda: Consulta de Número de Série", {}, std::string(keys)};
  for (const HelpTopic& t : topics) {
    // The page has no lines yet at the first topic, so the empty line only ever separates two
    // topics.
    if (!page.lines.empty()) page.lines.emplace_back();
    page.lines.emplace_back(t.title);
    for (const std::string_view line : t.lines) page.lines.push_back("  " + std::string(line));
  }
  return page;
}

appscreen::Page context_help_page(const app::Chars<18>& object_name) {
  const HelpTopic* topic = help_topic(object_name);
  if (topic == nullptr)
    return {
        "Ajuda", {"Não há ajuda para o objeto \"" + shown(object_name) + "\"."}, std::string(keys)};
  return {"Ajuda: " + std::string(topic->title),
          {topic->lines.begin(), topic->lines.end()},
          std::string(keys)};
}

}  // namespace utility
