/*
 * Runs the data tool for the tests and, through it, fills a sample cadastro in a given folder:
 * init first, then a single import of all the sample files.
 */
#include "tests/data/support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace data_test {

Outcome consulta_data(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<std::string> all{CONSULTA_DATA_PATH};
  all.insert(all.end(), args.begin(), args.end());
  return dialogue_test::run(all, env);
}

std::vector<std::string> sample_files() {
  // Named by hand, as the .csv filter below would pass it over; the files after it come in no set
  // order.
  std::vector<std::string> files{std::string(SAMPLE_DATA_DIR) + "/numeros-serie.txt"};
  for (const auto& entry : std::filesystem::directory_iterator(SAMPLE_DATA_DIR))
    if (entry.path().extension() == ".csv") files.push_back(entry.path().string());
  return files;
}

std::string sample_cadastro(const std::string& dir) {
  const std::string db = dir + "/cadastro.db";
  const auto init = consulta_data({"--database", db, "init"});
  // EXPECT, since ASSERT cannot be used in a function that returns a value: after a failure the
  // path is still returned.
  EXPECT_EQ(init.status, 0) << init.err;
  std::vector<std::string> args{"--database", db, "import"};
  for (const std::string& f : sample_files()) args.push_back(f);
  const auto imported = consulta_data(args);
  EXPECT_EQ(imported.status, 0) << imported.err;
  return db;
}

}  // namespace data_test
