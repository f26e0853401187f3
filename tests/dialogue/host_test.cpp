// The host's options, and the host without a terminal.
#include <gtest/gtest.h>

#include "tests/dialogue/process.h"

namespace {

using dialogue_test::consulta;
using dialogue_test::run;

TEST(Host, RefusesWhatItCannotHandOver) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"--level", "AB"}, "the level must be one character"},
      {{"--level", ""}, "the level must be one character"},
      {{"--level", "中"}, "the level must be one character"},
      {{"--serial", "KS23A000123456789"}, "is longer than 15 characters"},
      {{"--serial", "KS中"}, "a character that Windows-1252 cannot hold"},
      {{"--serial"}, "--serial"},
      {{"--module-root", "/nonexistent/tree"}, "/nonexistent/tree"},
      {{"--script", "/nonexistent/script"}, "/nonexistent/script"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), consulta());
    const auto r = run(args);
    EXPECT_NE(r.status, 0) << c.args.front();
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.args.front() << ": " << r.err;
  }
}

TEST(Host, HelpNamesEveryOption) {
  const auto r = run({consulta(), "--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* option :
       {"--serial", "--level", "--continue", "--module-root", "--script", "--trace"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST(Host, WithoutATerminalSaysSoInOneLineAndFails) {
  const auto r = run({consulta()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "consulta: standard input and output must be a terminal (or play a script with "
            "--script FILE)\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
