// The scripted flavour: consulta plays a script and prints every screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "modcall/outside/serial_details.h"
#include "tests/dialogue/process.h"
#include "tests/support/options.h"

namespace {

using dialogue_test::consulta;
using dialogue_test::run;
using dialogue_test::screens;
using dialogue_test::TempFile;

dialogue_test::Outcome play(const std::string& script, std::vector<std::string> args = {},
                            const std::vector<std::string>& env = {}) {
  TempFile file(script);
  args.insert(args.begin(), {consulta(), "--script", file.path()});
  return run(args, env);
}

const char* const window_after_choosing =
    R"( Consulta de Número de Série                                            KSTP2210
────────────────────────────────────────────────────────────────────────────────
  Número de série:  [KS23A00012345  ]
> Opções de consulta: 9/9
    1  Arquivos Externos Associados ao Número de Série
    2  Chamadas por Número de Série
    3  Dados Gerais do Número de Série
    4  Garantia Extendida do Número de Série
    5  Geral do Cliente do Número de Série
    6  Observação do Número de Série do Produto
    7  Rastreabilidade do Número de Série Explodido
    8  Rastreabilidade do Número de Série Implodido
   *9  Status do Número de Série
  Opção escolhida: Status do Número de Série  [KSTP2239]
── Detalhes do número de série ─────────────────────────────────────────────────
  Data de fabricação:   15/01/2023          Data de venda:      02/03/2023
  Código do produto:    RF410FFX-220        UF da venda:        SP
  Descrição do produto: Refrigerador Frost Free 410 L Inox 220 V
  Situação:             A (Ativo)           Filial de venda:    0012
  Tipo de cliente:      F (Pessoa física)   Código do cliente:  00417
  Lote de fabricação:   L2301-FAB01-T1

 F5 Consultar  F6 Detalhes  F7 Atualizar  F1 Ajuda  F2 Ajuda do campo  F9 Sobre
 F10 Sair  Tab campo  ↑↓ 1-9 opção  Enter consulta  Sem F1…F10: Esc 5 = F5
)";

// Every detail stands in the window under the label that the details' table
// gives it, so that a label changed there is changed in the window.
TEST(Script, TheWindowShowsEveryDetailUnderTheTablesLabel) {
  const auto r = play("quit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto s = screens(r.out);
  ASSERT_FALSE(s.empty()) << r.out;
  for (const outside::Detail& d : outside::details)
    EXPECT_NE(s[0].text.find("  " + std::string(d.label) + ": "), std::string::npos)
        << d.name << " in\n"
        << s[0].text;
}

// The build makes a query module for every option of the catalogue, titled
// as the option is.
TEST(Script, EveryOptionsModuleShowsTheOptionsTitle) {
  std::string script = "type KS23A00012345\nleave\n";
  for (std::size_t n = 1; n <= std::size(expected::options); ++n)
    script += "choose " + std::to_string(n) + "\nquery\nok\n";
  const auto r = play(script + "quit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> titles;
  for (const auto& s : screens(r.out))
    if (s.action == "query") titles.push_back(s.text.substr(0, s.text.find('\n')));
  ASSERT_EQ(titles.size(), std::size(expected::options)) << r.out;
  for (std::size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(titles[i], expected::options[i].text);
}

TEST(Script, TheExampleRunsAQueryFromStartToEnd) {
  const auto r =
      run({consulta(), "--script", dialogue_test::source_file("examples/consulta.script")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto s = screens(r.out);
  const std::vector<std::string> actions = {
      "",       "type KS23A00012345", "leave",  "choose 9", "query", "ok",
      "detail", "choose 1",           "select", "quit"};
  ASSERT_EQ(s.size(), actions.size()) << r.out;
  for (std::size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i].action, actions[i]);

  // What is highlighted is chosen, from the first frame on.
  for (const char* row : {"\n   *1  Arquivos Externos Associados ao Número de Série\n",
                          "\n  Opção escolhida: Arquivos Externos Associados ao Número de Série  "
                          "[KSTP2231]\n"})
    EXPECT_NE(s[0].text.find(row), std::string::npos) << s[0].text;
  EXPECT_EQ(s[3].text, window_after_choosing);
  EXPECT_TRUE(s[4].text.starts_with("Status do Número de Série\n")) << s[4].text;
  // Dates and missing values look the same on the window and on the pages.
  EXPECT_NE(s[4].text.find("15/01/2023"), std::string::npos) << s[4].text;
  for (const char* row : {"\n  Data de fabricação:   -                   Data de venda:      -\n",
                          "\n  Código do produto:    -                   UF da venda:        -\n",
                          "\n  Tipo de cliente:      -                   Código do cliente:  -\n"})
    EXPECT_NE(s[0].text.find(row), std::string::npos) << s[0].text;
  // The query module's answer: the number's history, newest first.
  EXPECT_NE(s[4].text.find("\n02/03/2023  A (Ativo)        Vendido\n15/01/2023  T (Em trânsito)  "
                           "Saída da fábrica\n"),
            std::string::npos)
      << s[4].text;
  EXPECT_EQ(s[5].text, window_after_choosing);  // back from the query module
  // The detail window opens on the number the window holds, amid a
  // stretch of the cadastro; the number taken from it is validated at once.
  EXPECT_NE(s[6].text.find("\n  *7  KS23A00012345    Refrigerador Frost Free 410 L Inox 220 V\n"),
            std::string::npos)
      << s[6].text;
  EXPECT_NE(s[8].text.find("[KS22B00480017  ]"), std::string::npos) << s[8].text;
  EXPECT_NE(s[8].text.find("Lavadora de Roupas 12 kg Água Quente 127 V"), std::string::npos);
}

TEST(Script, AMessageIsShownOnceAndTheDialogueGoesOn) {
  const auto r = play("choose 9\nleave\ntype KS0\nleave\n", {"--level", "Z"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto s = screens(r.out);
  ASSERT_EQ(s.size(), 5u) << r.out;
  const std::string level = " Nível de acesso insuficiente para esta opção de consulta.\n";
  EXPECT_NE(s[1].text.find(level), std::string::npos) << s[1].text;
  EXPECT_EQ(s[2].text.find(level), std::string::npos) << s[2].text;
  // Validation still runs: STATUS-CODE went back to "00000".
  EXPECT_NE(s[4].text.find(" Número de série inválido"), std::string::npos) << s[4].text;
}

TEST(Script, ALaunchWhoseModuleDoesNotLoadSaysWhy) {
  dialogue_test::TempDir broken;
  broken.broken_module("PGMS/KST/KSTP2239.so");
  const auto r = play("type KS23A00012345\nleave\nchoose 9\nquery\n", {},
                      {dialogue_test::in_front_of_the_tree(broken.path())});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto s = screens(r.out);
  ASSERT_EQ(s.size(), 5u) << r.out;
  EXPECT_TRUE(s[4].text.starts_with(
      "!!! Aviso: Programa da consulta não instalado ou inválido nesta máquina. (KSTP2239)\n"))
      << s[4].text;
  EXPECT_NE(s[4].text.find("KSTP2210"), std::string::npos) << "back on the window";
}

TEST(Script, OpensOnTheNumberTheCallerHandsOver) {
  const auto r = play("quit\n", {"--serial", "KSR-2301-001147"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto s = screens(r.out);
  EXPECT_NE(s[0].text.find("[KSR-2301-001147]"), std::string::npos) << s[0].text;
  EXPECT_NE(s[0].text.find("Recondicionado"), std::string::npos) << s[0].text;
}

TEST(Script, AnEndedScriptEndsTheWindow) {
  const auto r = play("type KS23A00012345\n");
  EXPECT_EQ(r.status, 0) << r.err;
  const auto s = screens(r.out);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_NE(s[1].text.find("[KS23A00012345  ]"), std::string::npos);
}

// Refused before anything runs, or where the script meets a screen that it
// does not fit: either way one line, "consulta: FILE:LINE: ...", and status 2.
// A word that is no key's of any set read so far is met on the window.
TEST(Script, MistakesAreReportedWithTheFileAndTheLine) {
  const struct {
    std::string script;
    bool before_anything;
    std::string error;
  } cases[] = {
      {"# a comment\n\njump 3\n", false, ":3: unknown action \"jump\""},
      {"choose\n", true, ":1: \"choose\" needs a number from 1"},
      {"key f13\n", true, ":1: unknown key \"f13\""},
      {"quit now\n", false, ":1: \"quit\" takes nothing after it"},
      {"type KS23A00012345\nquery\ntype KS1\n", false,
       ":3: \"type KS1\" does not fit here; expected \"ok\" or \"back\""},
      {"type KS23A00012345\ndetail\nchoose 99\n", false,
       ":3: \"choose 99\" does not fit here; expected \"choose 1\" to \"choose 12\""},
      {"choose 10\nhelp\n", false,
       ":1: \"choose 10\" does not fit here; expected \"choose 1\" to \"choose 9\""},
      {"ok\n", false, ":1: \"ok\" does not fit here; expected an action on the window"},
      {"quit\n\nleave\n", false, ":3: \"leave\" does not fit here; expected nothing more"},
  };
  for (const auto& c : cases) {
    TempFile file(c.script);
    const auto r = run({consulta(), "--script", file.path()});
    EXPECT_EQ(r.status, 2) << c.script;
    EXPECT_TRUE(r.err.starts_with("consulta: " + file.path() + c.error)) << c.script << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out.empty(), c.before_anything) << c.script << r.out;
    // The rest of the script is dropped.
    EXPECT_EQ(r.out.find(">>> help"), std::string::npos) << r.out;
  }
}

// Any host, consulta without --script included, can have the environment
// choose the script. The window's actions are checked when they are met.
TEST(Script, TheEnvironmentChoosesAScriptForAnyHost) {
  const std::string example = dialogue_test::source_file("examples/consulta.script");
  const auto by_option = run({consulta(), "--script", example});
  const auto by_environment = run({consulta()}, {"APP_SCREEN_SCRIPT=" + example});
  EXPECT_EQ(by_environment.status, 0) << by_environment.err;
  EXPECT_EQ(by_environment.err, "");
  EXPECT_EQ(by_environment.out, by_option.out);

  const struct {
    std::string script;
    int status;
    std::string error;
  } cases[] = {
      // refused as it is read: the window does not start
      {"key f13\n", 1, ":1: unknown key \"f13\"\n"},
      // met on the window
      {"choose 9\njump 3\nquit\n", 2, ":2: unknown action \"jump\"\n"},
      {"choose\n", 2, ":1: \"choose\" needs a number from 1\n"},
      {"about\ntype KS1\n", 2, ":2: \"type KS1\" does not fit here; expected \"ok\" or \"back\""},
  };
  for (const auto& c : cases) {
    TempFile file(c.script);
    const auto r = run({consulta()}, {"APP_SCREEN_SCRIPT=" + file.path()});
    EXPECT_EQ(r.status, c.status) << c.script;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.script << r.err;
  }
  const auto unreadable = run({consulta()}, {"APP_SCREEN_SCRIPT=/nonexistent/script"});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err,
            "consulta: APP_SCREEN_SCRIPT: cannot read the script /nonexistent/script\n");
}

}  // namespace
