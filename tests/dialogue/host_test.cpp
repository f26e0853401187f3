// The host's options, and the host without a terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "modcall/version.h"
#include "tests/dialogue/process.h"

namespace {

using dialogue_test::consulta;
using dialogue_test::run;

// Each case is a run of its own that must end with status 2 and leave standard output empty. The
// second string of a case is only a fragment, sought anywhere in standard error, so the rest of
// the wording stays open. The level "中" is one character to a reader but three bytes in UTF-8, and
// it is refused like "AB".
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
      {{"--serial", ""}, "the serial number must not be empty"},
      {{"--serial", "KS23A 0001"}, "other than letters, digits and \"-\""},
      {{"--serial", "KSÇ23A0001"}, "other than letters, digits and \"-\""},
      {{"--web", "abc"}, "\"abc\" is not [ADDRESS:]PORT"},
      {{"--web", "99999"}, "\"99999\" is not [ADDRESS:]PORT"},
      {{"--web", "-1"}, "\"-1\" is not [ADDRESS:]PORT"},
      {{"--web", "127.0.0.1:"}, "is not [ADDRESS:]PORT"},
      {{"--web", ""}, "is not [ADDRESS:]PORT"},
      {{"--trace", ""}, "--trace"},
      {{"--version", "--bogus"}, "--bogus"},
  };
  // One line that says what is wrong, and where to look.
  for (const auto& c : cases) {
    // The program's path goes in front because run() starts its first argument; the table's own
    // list stays without it, for the failure messages below.
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), consulta());
    const auto r = run(args);
    EXPECT_EQ(r.status, 2) << c.args.front();
    EXPECT_TRUE(r.err.starts_with("consulta: ")) << r.err;
    EXPECT_TRUE(r.err.ends_with("\nsee consulta --help\n")) << r.err;
    // The closing hint checked above already holds both newlines, so a count of two proves that
    // the message before it is a single line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.args.front() << ": " << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(Host, HelpFitsEightyColumnsAndNamesEveryOptionVariableAndStatus) {
  const auto r = run({consulta(), "--help"});
  EXPECT_EQ(r.status, 0);
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    EXPECT_LE(line.size(), 80u) << line;  // ASCII only, so bytes are columns
  // The statuses are sought with the newline and two spaces before them, so that a digit elsewhere
  // in the text does not pass for an entry of the list.
  for (const char* part :
       {"--serial NUMBER", "--level C", "--continue", "--module-root DIR", "--script FILE",
        "--trace FILE", "--version", "APP_MODULE_ROOT", "APP_MODULE_TRACE", "APP_SCREEN_SCRIPT",
        "Exit statuses:", "\n  0 ", "\n  1 ", "\n  2 ", "\n  128+N "})
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  // The interface's own names stay inside.
  EXPECT_EQ(r.out.find("CA-"), std::string::npos) << r.out;
}

TEST(Host, ShowsTheProjectsVersion) {
  const auto r = run({consulta(), "--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "consulta " + std::string(app::version::text) + "\n");
}

// As typing it into the field would: small letters become capitals.
TEST(Host, OpensTheWindowOnASerialNumberInSmallLetters) {
  // The script names no serial number, so the capitals found in the output cannot come from it.
  dialogue_test::TempFile script("quit\n");
  const auto r = run({consulta(), "--serial", "ks23a00012345", "--script", script.path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("KS23A00012345"), std::string::npos) << r.out;
}

TEST(Host, WithoutATerminalSaysSoInOneLineAndFails) {
  // run() gives the program /dev/null as input and a file as output, so neither is a terminal. The
  // status is 1 here, where a refused option gives 2.
  const auto r = run({consulta()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "consulta: standard input and output must be a terminal (or play a script with "
            "--script FILE)\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
