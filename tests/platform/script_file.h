// Scripts written for a test to play.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace test {

// The file holding `text`, one a test, since the tests may run side by side.
inline std::string script_file(const std::string& text) {
  const auto* test = testing::UnitTest::GetInstance()->current_test_info();
  const auto path = std::filesystem::path(testing::TempDir()) /
                    (std::string(test->test_suite_name()) + "." + test->name() + ".script");
  std::ofstream(path) << text;
  return path.string();
}

}  // namespace test
