// What the launched modules read from CA-PARAMS, by layout, and what they
// answer from the sample data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/kst/pages.h"
#include "tests/platform/test_fields.h"

namespace {

using kst::Layout;

constexpr std::string_view sample_text =
    "KS23E00210044 | 20230211 | 20230415 | AC12K-INV | Ar-Condicionado Split | A | PE | 0075 | J "
    "| 40118 | L2302\n"
    "KS23E00210045 | 20230211 | 20230415 | AC12K-INV | Ar-Condicionado Split | A | PE | 0075 | J "
    "| 40118 | L2302\n"
    "KS22N00070021 | 20221214 | 00000000 | CT4-INDUC | Cooktop de Indução | T | ES | 0140 | F | "
    "40118 | L2212\n";

app::Result<kst::SampleData> sample() {
  auto read = kst::parse_sample_data(sample_text);
  EXPECT_TRUE(read) << read.error();
  return read;
}

// An area whose bytes outside CA-PARAMS are not spaces, so that a read at a
// wrong offset shows.
app::CommonArea area_with(std::string_view params) {
  app::CommonArea area;
  std::memset(&area, '#', sizeof area);
  std::memset(reinterpret_cast<char*>(&area) + app::ca_params_offset, ' ', app::ca_params_width);
  std::memcpy(reinterpret_cast<char*>(&area) + app::ca_params_offset, params.data(), params.size());
  return area;
}

// Lines of `page` from the one equal to `first`, `count` of them.
std::vector<std::string> lines_from(const appscreen::Page& page, std::string_view first,
                                    std::size_t count) {
  const auto it = std::ranges::find(page.lines, first);
  if (it == page.lines.end()) return {};
  return {it, it + std::min<std::ptrdiff_t>(count, page.lines.end() - it)};
}

TEST(QueryParams, LayoutFollowsTheWholeIdentifier) {
  const std::pair<std::string_view, Layout> cases[] = {
      {"KSTP2211", Layout::c},  {"KSTP2233", Layout::a}, {"KSTP2235", Layout::b},
      {"KSTP2231", Layout::c},  {"KSTP2239", Layout::c}, {"kstp2233", Layout::c},
      {"KSTP2235 ", Layout::c},
  };
  for (const auto& [id, layout] : cases) EXPECT_EQ(outside::layout_for(id), layout) << id;
}

TEST(QueryParams, LayoutCCarriesTheNumberAndFiveDetails) {
  // Offsets 215, 216, 231, 239, 247, 263 and 318.
  const std::string params = " " + test::padded("KS23E00210044", 15) + "20230211" + "20230415" +
                             test::padded("0AC12K-INV", 16) +
                             test::padded("Ar-Condicionado Split \x96 Inverter", 55) + "0075";
  const auto page = kst::query_page("KSTP2239", "Status", area_with(params), sample());
  EXPECT_EQ(page.title, "Status");
  EXPECT_EQ(lines_from(page, "Módulo KSTP2239, parâmetros recebidos no leiaute C:", 8),
            (std::vector<std::string>{
                "Módulo KSTP2239, parâmetros recebidos no leiaute C:",
                "  Indicador             \" \"",
                "  Número de série       KS23E00210044",
                "  Data de fabricação    11/02/2023",
                "  Data de venda         15/04/2023",
                "  Código do produto     0AC12K-INV",
                "  Descrição do produto  Ar-Condicionado Split – Inverter",
                "  Filial de venda       0075",
            }));
  // The answer comes from the sample data, not from what was received.
  EXPECT_EQ(lines_from(page, "Resposta do cadastro:", 6),
            (std::vector<std::string>{
                "Resposta do cadastro:",
                "  Número de série       KS23E00210044",
                "  Data de fabricação    11/02/2023",
                "  Data de venda         15/04/2023",
                "  Código do produto     AC12K-INV",
                "  Descrição do produto  Ar-Condicionado Split",
            }));
}

TEST(QueryParams, LayoutBCarriesTheCustomerAndIsAnsweredWithItsNumbers) {
  const auto page = kst::query_page("KSTP2235", "Cliente", area_with("1J40118"), sample());
  EXPECT_EQ(lines_from(page, "Módulo KSTP2235, parâmetros recebidos no leiaute B:", 4),
            (std::vector<std::string>{
                "Módulo KSTP2235, parâmetros recebidos no leiaute B:",
                "  Indicador             \"1\"",
                "  Tipo de cliente       J (Pessoa jurídica)",
                "  Código do cliente     40118",
            }));
  // The third number has the same code but another kind of customer.
  EXPECT_EQ(lines_from(page, "Resposta do cadastro:", 9),
            (std::vector<std::string>{
                "Resposta do cadastro:",
                "  Números de série do cliente:",
                "  KS23E00210044  Ar-Condicionado Split",
                "  KS23E00210045  Ar-Condicionado Split",
            }));
}

TEST(QueryParams, LayoutACarriesOnlyTheNumber) {
  struct Case {
    std::string_view params;
    std::string_view answer;
  };
  const Case cases[] = {
      {"1KS22N00070021", "  Data de venda         -"},
      {"1KS99Z99999999", "  Número de série \"KS99Z99999999\" não encontrado no cadastro."},
      {"1", "  Nenhum número de série recebido."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    const auto page = kst::query_page("KSTP2233", "Dados", area_with(c.params), sample());
    EXPECT_EQ(lines_from(page, "Módulo KSTP2233, parâmetros recebidos no leiaute A:", 3).size(),
              3u);
    EXPECT_NE(std::ranges::find(page.lines, c.answer), page.lines.end());
  }
}

TEST(QueryParams, UnreadableSampleDataIsShownWithItsReason) {
  const app::Result<kst::SampleData> unreadable = app::Failure{"não foi possível ler /x"};
  const auto page = kst::query_page("KSTP2233", "Dados", area_with("1KS22N00070021"), unreadable);
  EXPECT_EQ(page.lines.back(), "  Cadastro indisponível: não foi possível ler /x");
}

}  // namespace
