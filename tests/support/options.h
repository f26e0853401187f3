// The nine query options as a reader sees them, for the tests of every
// layer; the catalogue holds them in Windows-1252, one byte a letter.
#pragma once

#include <cstddef>
#include <string_view>

namespace expected {

struct Option {
  std::string_view text;  // UTF-8
  std::size_t bytes;      // in Windows-1252
  std::string_view program;
};

inline constexpr Option options[] = {
    {"Arquivos Externos Associados ao Número de Série", 47, "KSTP2231"},
    {"Chamadas por Número de Série", 28, "KSTP2232"},
    {"Dados Gerais do Número de Série", 31, "KSTP2233"},
    {"Garantia Extendida do Número de Série", 37, "KSTP2234"},
    {"Geral do Cliente do Número de Série", 35, "KSTP2235"},
    {"Observação do Número de Série do Produto", 40, "KSTP2236"},
    {"Rastreabilidade do Número de Série Explodido", 44, "KSTP2237"},
    {"Rastreabilidade do Número de Série Implodido", 44, "KSTP2238"},
    {"Status do Número de Série", 25, "KSTP2239"},
};

}  // namespace expected
