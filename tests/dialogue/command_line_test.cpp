// consulta's two readings of its command line: a line that getopt_long
// takes is one that CLI11 takes with the same options, and the lines that
// nearly every start gives are getopt_long's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/command_line_cli.h"

namespace {

using host::Options;

struct Line {
  std::vector<std::string> words;
  bool common;  // getopt_long's to read
};

// A file and a folder that exist, for the options that must name one.
const std::string file = SOURCE_DIR "/README.md";
const std::string folder = SOURCE_DIR "/host";

const std::vector<Line> lines = {
    {{}, true},
    {{"--script", file}, true},
    {{"--script=" + file}, true},
    {{"--level", "3", "--script", file}, true},
    {{"--level=AB"}, true},
    {{"--serial", "KS23A00012345", "--continue"}, true},
    {{"--serial=-5"}, true},
    {{"--serial", "a b"}, true},
    {{"--version"}, true},
    {{"--module-root", folder, "--script", file, "--serial", "ks23a0001", "--level", "2",
      "--continue", "--version"},
     true},
    // Abbreviated, repeated or unknown options, stray words, values that
    // begin with a dash or are empty, files of the wrong kind: CLI11's.
    {{"--scr", file}, false},
    {{"--script", file, "--script", file}, false},
    {{"--continue", "--continue"}, false},
    {{"--continue=1"}, false},
    {{"--continue", "yes"}, false},
    {{"--bogus"}, false},
    {{"-x"}, false},
    {{"--"}, false},
    {{"--", "--script", file}, false},
    {{"--script", file, "-"}, false},
    {{"--serial", "-5"}, false},
    {{"--serial"}, false},
    {{"--serial="}, false},
    {{"--level", ""}, false},
    {{"--script", folder}, false},
    {{"--module-root", file}, false},
    {{"--script", "/nonexistent"}, false},
    {{"--script=" + file + "=x"}, false},
    {{"--trace", "t.trace"}, false},
    {{"--web", "80"}, false},
    {{"--check-screen-set", file}, false},
};

struct Argv {
  explicit Argv(const std::vector<std::string>& words) {
    texts.emplace_back("consulta");
    texts.insert(texts.end(), words.begin(), words.end());
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(texts.size()); }
  char** argv() { return pointers.data(); }

  std::vector<std::string> texts;
  std::vector<char*> pointers;
};

std::string shown(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) text += " [" + word + "]";
  return text;
}

TEST(CommandLine, GetoptLongTakesTheCommonLinesAsCliElevenDoes) {
  for (const auto& line : lines) {
    Argv fast(line.words);
    const auto common = host::common_line(fast.argc(), fast.argv());
    EXPECT_EQ(common.has_value(), line.common) << shown(line.words);
    if (!common) continue;
    Argv full(line.words);
    Options options;
    std::string refusal;
    ASSERT_EQ(consulta_read_command_line(full.argc(), full.argv(), &options, &refusal),
              host::Reading::options)
        << shown(line.words) << ": " << refusal;
    EXPECT_EQ(*common, options) << shown(line.words);
  }
}

// Both readings set the fields from one table, so only a reading of every
// option into its own field shows an option bound to another's.
TEST(CommandLine, SetsEachOptionsOwnField) {
  Argv line({"--serial=KS1", "--level", "7", "--continue", "--module-root", folder, "--script",
             file, "--version"});
  const auto common = host::common_line(line.argc(), line.argv());
  ASSERT_TRUE(common);
  Options expected;
  expected.request.serial = "KS1";
  expected.request.level = "7";
  expected.request.continue_set = true;
  expected.module_root = folder;
  expected.script = file;
  expected.version = true;
  EXPECT_EQ(*common, expected);
}

}  // namespace
