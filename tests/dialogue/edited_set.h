// The query window's installed screen set as a person edits it, for the
// tests that see the edit on the terminal and in a script: the edit is
// tests/support/edited-set.sed's, which the browser and the installed
// prefix see too.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dialogue/process.h"

namespace dialogue_test {

// The edited copy of the installed set in `root`, a module root to search
// in front of the tree, with the compiled form of the set as it was beside
// it, as an edit of the installed file leaves it.
inline void write_edited_set(const std::string& root) {
  const std::string set = APP_MODULE_TREE "/PGMS/KST/KSTP2210.toml";
  const auto edited = run({"/bin/sed", "-f", source_file("tests/support/edited-set.sed"), set});
  ASSERT_EQ(edited.status, 0) << edited.err;
  std::filesystem::create_directories(root + "/PGMS/KST");
  std::ofstream(root + "/PGMS/KST/KSTP2210.toml") << edited.out;
  std::filesystem::copy_file(set + ".compiled", root + "/PGMS/KST/KSTP2210.toml.compiled");
}

// Whether `screen`, the window of 80 columns with KS23A00012345 accepted,
// shows the edits: the batch under its new label on the first row of the
// details, the date of manufacture on the batch's old row, both with their
// own values, and F10's new words with the hint after them.
inline testing::AssertionResult shows_the_edits(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream lines(screen);
  for (std::string row; std::getline(lines, row);) rows.push_back(row);
  std::size_t heading = 0;
  while (heading < rows.size() && !rows[heading].starts_with("── Detalhes")) ++heading;
  const auto row = [&](std::size_t below) {
    return heading + below < rows.size() ? rows[heading + below] : std::string{};
  };
  if (!row(1).starts_with("  Lote:                 L2301-FAB01-T1  ") ||
      !row(6).starts_with("  Data de fabricação:   15/01/2023") ||
      screen.find("Lote de fabricação") != std::string::npos ||
      screen.find(" F10 Encerrar  Tab campo") == std::string::npos ||
      screen.find("F10 Sair") != std::string::npos)
    return testing::AssertionFailure() << "the window is not the edited file's:\n" << screen;
  return testing::AssertionSuccess();
}

}  // namespace dialogue_test
