// What the launched modules read from CA-PARAMS, by layout, and what each
// query answers from the shipped sample cadastro.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/kst/pages.h"
#include "platform/screen/page_layout.h"
#include "tests/platform/test_fields.h"

namespace {

using kst::Layout;

// An area whose bytes outside CA-PARAMS are not spaces, so that a read at a
// wrong offset shows.
app::CommonArea area_with(std::string_view params) {
  app::CommonArea area;
  std::memset(&area, '#', sizeof area);
  std::memset(reinterpret_cast<char*>(&area) + app::ca_params_offset, ' ', app::ca_params_width);
  std::memcpy(reinterpret_cast<char*>(&area) + app::ca_params_offset, params.data(), params.size());
  return area;
}

// Layout C for a serial number, the details as the window would pass them.
std::string layout_c(std::string_view serial) {
  return " " + test::padded(serial, 15) + "20230115" + "20230302" + test::padded("P", 16) +
         test::padded("D", 55) + "0012";
}

std::string text_of(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The page of a query module, as one text, as a script prints it.
std::string page_text(std::string_view id, std::string_view params, bool show_params = false) {
  const app::CommonArea area = area_with(params);
  const auto page =
      kst::query_page(id, "T", area, kst::answer_for(id, area, "2026-06-30"), show_params);
  return text_of(appscreen::page_body(page));
}

// Every piece in `text`, each after the one before it.
::testing::AssertionResult in_order(const std::string& text,
                                    const std::vector<std::string_view>& pieces) {
  std::size_t at = 0;
  for (const std::string_view piece : pieces) {
    const auto found = text.find(piece, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure() << "\"" << piece << "\" not found in order in\n" << text;
    at = found + piece.size();
  }
  return ::testing::AssertionSuccess();
}

TEST(QueryParams, LayoutFollowsTheWholeIdentifier) {
  const std::pair<std::string_view, Layout> cases[] = {
      {"KSTP2211", Layout::c},  {"KSTP2233", Layout::a}, {"KSTP2235", Layout::b},
      {"KSTP2231", Layout::c},  {"KSTP2239", Layout::c}, {"kstp2233", Layout::c},
      {"KSTP2235 ", Layout::c},
  };
  for (const auto& [id, layout] : cases) EXPECT_EQ(outside::layout_for(id), layout) << id;
}

// What a module received is for developers: only when asked, and then read
// at the layout's offsets (215, 216, 231, 239, 247, 263 and 318 for C).
TEST(QueryParams, WhatWasReceivedIsShownOnlyWhenAsked) {
  const std::string params = " " + test::padded("KS23E00210044", 15) + "20230211" + "20230415" +
                             test::padded("0AC12K-INV", 16) +
                             test::padded("Ar-Condicionado Split \x96 Inverter", 55) + "0075";
  EXPECT_EQ(page_text("KSTP2239", params).find("Módulo"), std::string::npos);
  EXPECT_TRUE(in_order(
      page_text("KSTP2239", params, true),
      {"\nMódulo KSTP2239, parâmetros recebidos no leiaute C:\n", "Indicador             \" \"\n",
       "Número de série       KS23E00210044\n", "Data de fabricação    11/02/2023\n",
       "Data de venda         15/04/2023\n", "Código do produto     0AC12K-INV\n",
       "Descrição do produto  Ar-Condicionado Split – Inverter\n",
       "Filial de venda       0075\n"}));
  EXPECT_TRUE(in_order(
      page_text("KSTP2235", "1J40118", true),
      {"\nMódulo KSTP2235, parâmetros recebidos no leiaute B:\n", "Indicador          \"1\"\n",
       "Tipo de cliente    J (Pessoa jurídica)\n", "Código do cliente  40118\n"}));
}

// Each query module answers its own question from its own table, for the
// number its layout carries: the answer comes from the cadastro, not from
// the details it received.
TEST(QueryAnswers, EachQueryAnswersItsOwnQuestion) {
  struct Case {
    std::string_view id;
    std::string params;
    std::vector<std::string_view> pieces;
  };
  const Case cases[] = {
      {"KSTP2231",
       layout_c("KS23A00012345"),
       {"Arquivo", "Tipo", "Data", "Bytes", "Local",
        "NF-000123987.pdf            Nota fiscal       02/03/2023  184.320    ",
        "etiqueta-KS23A00012345.jpg  Foto da etiqueta  14/08/2023  2.457.600  "}},
      // Newest first; an open call has no end date.
      {"KSTP2232",
       layout_c("KS21C01100578"),
       {"CH-2023-000087  09/01/2023", "CH-2022-002290  28/06/2022", "CH-2022-000415  10/01/2022"}},
      {"KSTP2232", layout_c("KS22B00480112"), {"CH-2024-003301  20/05/2024  -             Aberta"}},
      {"KSTP2233",
       "1KS22N00070021",
       {"Número de série       KS22N00070021\n", "Data de venda         01/02/2023\n",
        "Linha do produto      Cocção\n",
        "Nome da filial        Loja Praia do Canto (Vitória/ES)\n",
        "Nome do cliente       Thiago Müller Vieira\n"}},
      // Details the tables do not have are shown as missing.
      {"KSTP2233", "1KS22S00650808", {"Nome da filial        -\n"}},
      {"KSTP2234",
       layout_c("KS23A00012345"),
       {"Há contrato em vigor hoje.", "GE-2023-000871",
        "02/03/2024  01/03/2031  Ativo   em vigor"}},
      {"KSTP2234",
       layout_c("KS21C01100578"),
       {"Nenhum contrato em vigor hoje.", "Cancelado  fora de vigência"}},
      {"KSTP2235",
       "1J40118",
       {"Cliente        Construtora Boa Vista S.A.\n", "Documento      23.456.789/0001-10\n",
        "Cidade         Recife/PE\n", "\nNúmeros de série do cliente:\n\nNúmero de série  Produto",
        "KS23E00210044", "KS23E00210045"}},
      // The third number of code 10233 has the same code under another kind.
      {"KSTP2235", "1R10233", {"KS23A00012346", "KS23P00015550", "KS23R00800303"}},
      {"KSTP2235",
       "1F11045",
       {"Cliente F (Pessoa física), código 11045 não encontrado no cadastro de clientes.",
        "KS21Q00401299"}},
      {"KSTP2235",
       "1F99999",
       {"não encontrado no cadastro de clientes.",
        "Nenhum número de série deste cliente no cadastro."}},
      {"KSTP2236",
       layout_c("KS23A00012345"),
       {"16/08/2023  Marcos Antunes  Cliente pediu", "09/02/2024  Marcos Antunes  Placa trocada"}},
      // The components as a tree, each under the one it went into.
      {"KSTP2237",
       layout_c("KS23A00012345"),
       {"\nKS23A00012345\n",
        "├─ CMP-23-0104571     CMP-EMB-110  Compressor Hermético 1/4 HP 220 V  14/01/2023\n",
        "│  └─ MTR-23-0055120  MTR-CMP-14   Motor do Compressor 1/4 HP         05/01/2023\n",
        "└─ PCI-23-0088812     PCI-CTRL-RF  Placa de Controle Frost Free       09/02/2024\n"}},
      // Where it went, up to the top, which is in no table of its own.
      {"KSTP2238",
       layout_c("KS23E00210045"),
       {"\nKS23E00210045\n",
        "└─ SIS-CLIM-0042        Sistema de Climatização 2 × 12.000 BTU/h  10/05/2023\n",
        "   └─ OBRA-PE-2023-007  -                                         20/05/2023\n"}},
      {"KSTP2239",
       layout_c("KS21C01100578"),
       {"20/01/2023  S (Sucateado)  Laudo", "05/07/2022  A (Ativo)", "28/06/2022  R (Em reparo)",
        "18/06/2021  A (Ativo)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " " + c.params.substr(0, 16));
    EXPECT_TRUE(in_order(page_text(c.id, c.params), c.pieces));
  }
}

// The details stand on the pages under the labels of the details' table, in
// its order: a label or a place changed there is changed on every page.
TEST(QueryAnswers, TheDetailsStandUnderTheTablesLabelsInItsOrder) {
  const std::string page = page_text("KSTP2233", "1KS22N00070021");
  std::size_t at = 0;
  for (const outside::Detail& d : outside::details) {
    const auto found = page.find("\n" + kst::labelled(d.label, ""), at);
    ASSERT_NE(found, std::string::npos) << d.name << " after " << at << " in\n" << page;
    at = found + 1;
  }
  const std::pair<std::string_view, std::string_view> shown[] = {
      {"data_fabricacao", "14/12/2022"}, {"descricao_produto", "Cooktop de Indução 4 Zonas"},
      {"situacao", "A (Ativo)"},         {"tipo_cliente", "F (Pessoa física)"},
      {"codigo_cliente", "09117"},       {"lote", "L2212-FAB05-T2"},
  };
  for (const auto& [name, value] : shown) {
    const auto d = std::ranges::find(outside::details, name, &outside::Detail::name);
    ASSERT_NE(d, std::end(outside::details)) << name;
    EXPECT_NE(page.find("\n" + kst::labelled(d->label, value)), std::string::npos) << page;
  }
}

// Nothing to show is said in a sentence, never an empty page.
TEST(QueryAnswers, NothingToShowIsSaidInASentence) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"KSTP2231", "Nenhum arquivo externo associado ao número de série \"KS23G00500001\".\n"},
      {"KSTP2232", "Nenhuma chamada registrada para o número de série \"KS23G00500001\".\n"},
      {"KSTP2234",
       "Nenhum contrato de garantia estendida para o número de série \"KS23G00500001\".\n"},
      {"KSTP2236", "Nenhuma observação registrada para o número de série \"KS23G00500001\".\n"},
      {"KSTP2237", "Nenhum componente rastreado no número de série \"KS23G00500001\".\n"},
      {"KSTP2238", "O número de série \"KS23G00500001\" não foi montado em nenhum outro.\n"},
      {"KSTP2239",
       "Nenhuma mudança de situação registrada para o número de série \"KS23G00500001\".\n"},
  };
  for (const auto& [id, sentence] : cases) {
    EXPECT_EQ(page_text(id, layout_c("KS23G00500001")), sentence) << id;
    EXPECT_EQ(page_text(id, " "), "Nenhum número de série recebido.\n") << id;
  }
  EXPECT_EQ(page_text("KSTP2233", "1KS99Z99999999"),
            "Número de série \"KS99Z99999999\" não encontrado no cadastro.\n");
  EXPECT_EQ(page_text("KSTP2233", "1"), "Nenhum número de série recebido.\n");
  EXPECT_EQ(page_text("KSTP2235", "1 "), "Nenhum cliente recebido.\n");
}

TEST(QueryAnswers, AWarrantyIsInForceBetweenItsDatesUnlessCancelled) {
  const auto serial = test::chars<15>("KS22B00480017");
  const std::pair<std::string_view, std::vector<std::string_view>> cases[] = {
      {"2022-11-20", {"Nenhum contrato em vigor hoje."}},
      {"2022-11-21", {"Há contrato", "GE-2023-002201", "fora", "GE-2022-004410", "em vigor"}},
      {"2023-11-21", {"Há contrato", "GE-2023-002201", "em vigor", "GE-2022-004410", "fora"}},
      {"2024-11-21", {"Nenhum contrato em vigor hoje."}},
  };
  for (const auto& [day, pieces] : cases) {
    const auto answer = kst::warranties(serial, day);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(in_order(text_of(appscreen::page_body({"", {}, "", *answer})), pieces)) << day;
  }
}

// A cadastro that cannot be reached shows the message for its code, not an
// empty answer; the reason is for developers.
TEST(QueryAnswers, DataThatCannotBeReachedIsSaidSo) {
  const app::CommonArea area = area_with("1KS22N00070021");
  const kst::Answer unreachable = app::Failure{"SQLite /x: unable to open database file"};
  const auto page = kst::query_page("KSTP2233", "Dados", area, unreachable, false);
  EXPECT_EQ(appscreen::page_body(page), std::vector<std::string>{kst::unreachable_text()});
  EXPECT_NE(kst::unreachable_text().find("inacess"), std::string::npos) << kst::unreachable_text();
  const auto asked = kst::query_page("KSTP2233", "Dados", area, unreachable, true);
  EXPECT_EQ(appscreen::page_body(asked).back(),
            "Motivo           SQLite /x: unable to open database file");
}

}  // namespace
