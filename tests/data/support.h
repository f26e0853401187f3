// What the data tests share: consulta-data run as a person runs it, and a
// cadastro of a test's own made from the shipped sample files.
#pragma once

#include <string>
#include <vector>

#include "tests/dialogue/process.h"

namespace data_test {

using dialogue_test::Outcome;

// consulta-data with these arguments and environment entries.
[[nodiscard]] Outcome consulta_data(const std::vector<std::string>& args,
                                    const std::vector<std::string>& env = {});

// The shipped sample files, numeros-serie.txt first.
[[nodiscard]] std::vector<std::string> sample_files();

// A cadastro made by `init` and `import` of the sample files, in `dir`.
[[nodiscard]] std::string sample_cadastro(const std::string& dir);

}  // namespace data_test
