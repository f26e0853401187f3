// Pages of sections laid out as text: for a terminal's width, and whole for
// a script; and what the browser is sent of them.
#include <gtest/gtest.h>

#include "modcall/cp1252.h"
#include "platform/screen/page_layout.h"
#include "platform/screen/web.h"

namespace {

using appscreen::page_body;
using appscreen::Section;

std::string text_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A page as a query answers: a heading and a sentence over values, and a
// tree in a table whose cells hold letters of two bytes and more.
appscreen::Page answer_page() {
  Section about;
  about.heading = "Chamadas do número de série \"KS21C01100578\":";
  about.paragraphs = {"Há chamada aberta."};
  about.values = {
      {"Cliente", "Construtora Boa Vista S.A."},
      {"Endereço", "Avenida Conselheiro Aguiar, 1.472, sala 1.203, Boa Viagem, Recife"}};
  Section calls;
  calls.heading = "Componentes:";
  calls.columns = {"Número de série", "Descrição", "Montagem"};
  calls.rows = {
      {{"KS23A00012345", "", ""}, 0},
      {{"CMP-23-0104571", "Compressor Hermético 1/4 HP 220 V — reforçado, com protetor térmico",
        "14/01/2023"},
       1},
      {{"MTR-23-0055120", "Motor do Compressor", "05/01/2023"}, 2},
      {{"PCI-23-0088812", "Placa de Controle Frost Free", "09/02/2024"}, 1}};
  return {"Título", {}, "Enter ou Esc: voltar", {about, calls}};
}

// Whole, for a script: nothing wrapped or cut, the tree drawn in the first
// column.
TEST(PageLayout, AScriptPrintsThePageWhole) {
  EXPECT_EQ(text_of(page_body(answer_page())),
            R"(Chamadas do número de série "KS21C01100578":
Há chamada aberta.
Cliente   Construtora Boa Vista S.A.
Endereço  Avenida Conselheiro Aguiar, 1.472, sala 1.203, Boa Viagem, Recife

Componentes:

Número de série       Descrição                                                            Montagem
────────────────────  ───────────────────────────────────────────────────────────────────  ──────────
KS23A00012345
├─ CMP-23-0104571     Compressor Hermético 1/4 HP 220 V — reforçado, com protetor térmico  14/01/2023
│  └─ MTR-23-0055120  Motor do Compressor                                                  05/01/2023
└─ PCI-23-0088812     Placa de Controle Frost Free                                         09/02/2024
)");
}

// For a terminal: no line wider than the terminal, counted in characters;
// the widest column of words narrows first, a cut cell ends with "…", and
// a long value wraps under itself.
TEST(PageLayout, ATerminalGetsLinesThatFitItsWidth) {
  const std::pair<std::size_t, std::string_view> cases[] = {
      {80, R"(Chamadas do número de série "KS21C01100578":
Há chamada aberta.
Cliente   Construtora Boa Vista S.A.
Endereço  Avenida Conselheiro Aguiar, 1.472, sala 1.203, Boa Viagem, Recife

Componentes:

Número de série       Descrição                                       Montagem
────────────────────  ──────────────────────────────────────────────  ──────────
KS23A00012345
├─ CMP-23-0104571     Compressor Hermético 1/4 HP 220 V — reforçado…  14/01/2023
│  └─ MTR-23-0055120  Motor do Compressor                             05/01/2023
└─ PCI-23-0088812     Placa de Controle Frost Free                    09/02/2024
)"},
      {40, R"(Chamadas do número de série
"KS21C01100578":
Há chamada aberta.
Cliente   Construtora Boa Vista S.A.
Endereço  Avenida Conselheiro Aguiar,
          1.472, sala 1.203, Boa Viagem,
          Recife

Componentes:

Número de série       Descr…  Montagem
────────────────────  ──────  ──────────
KS23A00012345
├─ CMP-23-0104571     Compr…  14/01/2023
│  └─ MTR-23-0055120  Motor…  05/01/2023
└─ PCI-23-0088812     Placa…  09/02/2024
)"},
  };
  for (const auto& [width, expected] : cases) {
    const auto lines = page_body(answer_page(), width);
    EXPECT_EQ(text_of(lines), expected) << width;
    for (const std::string& line : lines) EXPECT_LE(cp1252::columns(line), width) << line;
  }
}

// Text of a help page wraps as paragraphs, each line keeping its indent.
TEST(PageLayout, ParagraphsWrapWithTheirIndent) {
  const appscreen::Page help{"Ajuda",
                             {"F5  Consulta a opção escolhida.",
                              "    Abre a página da consulta para o número de série do campo.", ""},
                             ""};
  EXPECT_EQ(text_of(page_body(help, 30)),
            "F5  Consulta a opção\nescolhida.\n    Abre a página da consulta\n    para o "
            "número de série do\n    campo.\n\n");
}

// The browser gets the sections as they are, every text in JSON's quotes.
TEST(PageLayout, TheBrowserIsSentTheSections) {
  appscreen::Page page{"T", {}, ""};
  Section& s = page.sections.emplace_back();
  s.heading = "<b>";
  s.values = {{"Rótulo", "\"valor\""}};
  s.columns = {"A", "B"};
  s.rows = {{{"1", "2"}, 0}, {{"3"}, 1}};
  const std::string json = appscreen::web::page_message(page, nullptr, 4);
  EXPECT_NE(json.find(R"("sections":[{"heading":"<b>","paragraphs":[],)"
                      R"("values":[{"label":"Rótulo","value":"\"valor\""}],"columns":["A","B"],)"
                      R"("rows":[{"cells":["1","2"],"depth":0},{"cells":["3"],"depth":1}]}])"),
            std::string::npos)
      << json;
}

}  // namespace
