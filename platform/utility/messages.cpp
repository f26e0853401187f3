/*
 * Looks up texts for two kinds of numbers in small constant tables. Status codes give Windows-1252
 * texts for a 62-byte field; busy numbers give UTF-8 strings. A number without a row still gets a
 * text that carries its digits, except from notice_text, which returns nothing and leaves that
 * case to fill_notice.
 */
#include "platform/utility/messages.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "modcall/outside/utbusy.h"
#include "platform/utility/status_codes.h"

namespace utility {
namespace {

struct Notice {
  std::uint64_t code;
  std::string_view text;  // Windows-1252
};

// A \x escape takes in every hex digit after it, so a text whose next letter is a to f has to be
// split into two literals there.
constexpr Notice notices[] = {
    {outside::Kstp2210::level_too_low,
     "N\xEDvel de acesso insuficiente para esta op\xE7\xE3o de consulta."},
    {outside::Kstp2210::no_options, "Nenhuma op\xE7\xE3o de consulta dispon\xEDvel."},
    {outside::Uttaskrg::not_launchable,
     "Programa n\xE3o registrado para execu\xE7\xE3o nesta consulta."},
    {outside::Uttaskrg::unknown_function, "Fun\xE7\xE3o inv\xE1lida para o registro de tarefas."},
    {outside::Uttaskrg::not_installed,
     "Programa da consulta n\xE3o instalado ou inv\xE1lido nesta m\xE1quina."},
    {outside::Kstv2210::serial_blank, "Informe o n\xFAmero de s\xE9rie."},
    {outside::Kstv2210::serial_malformed,
     "N\xFAmero de s\xE9rie inv\xE1lido: use de 6 a 15 letras A-Z, 0-9 ou -."},
    {outside::Kstv2210::serial_unknown, "N\xFAmero de s\xE9rie n\xE3o encontrado no cadastro."},
    {outside::Kstv2210::serial_data_unavailable,
     "Cadastro inacess\xEDvel: n\xE3o foi poss\xEDvel acessar os dados."},
};
// Windows-1252 has one byte for each character, so size() is also the width in the field; a longer
// text stops the build.
static_assert(std::ranges::all_of(notices, [](const Notice& n) { return n.text.size() <= 62; }),
              "every text fits MSG-TEXT");

// The five bytes of the code follow, so that an unknown code can be reported.
constexpr std::string_view unknown_notice =
    "Mensagem sem texto cadastrado: c\xF3"
    "digo ";
static_assert(unknown_notice.size() + 5 <= 62);

struct BusyText {
  std::uint64_t number;
  std::string_view text;  // UTF-8
};

constexpr BusyText busy_texts[] = {
    {outside::Utbusy::please_wait, "Aguarde..."},
};

}  // namespace

std::optional<std::string_view> notice_text(const app::Digits<5>& code) {
  const auto it = std::ranges::find_if(notices, [&](const Notice& n) { return code.is(n.code); });
  if (it == std::end(notices)) return std::nullopt;
  return it->text;
}

void fill_notice(const app::Digits<5>& code, app::Chars<62>& msg_text) {
  // Success is tested first because it has no row in the table and would otherwise be reported as
  // a code without a text.
  if (code.is(app::status_ok)) {
    msg_text.clear();
  } else if (const auto known = notice_text(code)) {
    msg_text.set(*known);
  } else {
    std::string text(unknown_notice);
    text += code.view();
    msg_text.set(text);
  }
}

std::string busy_text(const app::Digits<4>& number) {
  const auto it =
      std::ranges::find_if(busy_texts, [&](const BusyText& b) { return number.is(b.number); });
  if (it != std::end(busy_texts)) return std::string(it->text);
  // With no row for it, 0042 would give "Aguarde... (mensagem 0042)".
  std::string text = "Aguarde... (mensagem ";
  text += number.view();
  text += ')';
  return text;
}

}  // namespace utility
