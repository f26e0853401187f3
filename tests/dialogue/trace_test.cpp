// The call trace of a whole run.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/dialogue/process.h"

namespace {

using dialogue_test::consulta;
using dialogue_test::run;
using dialogue_test::TempFile;

// A trace line: the process that wrote it, and the line it wrote.
struct Line {
  std::string pid;
  std::string text;
};

// Every line of a trace file; a line without its "[pid] " is kept with no pid.
std::vector<Line> lines_of(const std::string& trace) {
  static const std::regex prefixed(R"(\[([0-9]+)\] (.*))");
  std::vector<Line> lines;
  std::istringstream in(trace);
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    lines.push_back(std::regex_match(line, m, prefixed) ? Line{m[1], m[2]} : Line{"", line});
  return lines;
}

// The trace as one run wrote it, its prefixes taken off.
std::string one_run(const std::string& trace) {
  std::string text;
  for (const auto& line : lines_of(trace)) text += line.text + "\n";
  return "\n" + text;
}

bool has_line_starting(const std::string& trace, std::string_view start) {
  return trace.find("\n" + std::string(start)) != std::string::npos;
}

bool has_line(const std::string& trace, std::string_view whole) {
  return trace.find("\n" + std::string(whole) + "\n") != std::string::npos;
}

TEST(Trace, ShowsEveryCallLoadAndUnloadWithItsArguments) {
  TempFile script("type KS23A00012345\nleave\nquit\n");
  TempFile by_option, by_environment;
  ASSERT_EQ(run({consulta(), "--script", script.path(), "--trace", by_option.path()}).status, 0);
  ASSERT_EQ(
      run({consulta(), "--script", script.path()}, {"APP_MODULE_TRACE=" + by_environment.path()})
          .status,
      0);

  for (const auto& trace : {one_run(by_option.read()), one_run(by_environment.read())}) {
    for (const std::string_view start : {
             "load PGMS\\KST\\KSTP2210.DLL ",
             "> PGMS\\KST\\KSTP2210.DLL 1:415\"PGMS\\\\KST\\\\KSTP2210.DLL ",
             "load SCRRUN ",
             "> SCRRUN 1:400\"\\x00\\x00\\x00\\x01\\x02 ",
             "< PGMS\\LST\\LSTP0870.DLL rc=0 1:1\" \" 2:2\"00\" 3:8\"KSTP2210\" ",
             "> PGMS\\KST\\KSTV2210.DLL 1:18\"NUMERO-SERIE      \" 2:15\"KS23A00012345  \" ",
             "< PGMS\\KST\\KSTP2210.DLL rc=0 ",
         })
      EXPECT_TRUE(has_line_starting(trace, start)) << start;
    EXPECT_TRUE(has_line(trace, "unload PGMS\\UTBUSY.DLL"));
    EXPECT_TRUE(has_line(trace, "unload PGMS\\KST\\KSTV2210.DLL"));
    // Windows-1252 as UTF-8, the list's line feeds escaped.
    EXPECT_NE(trace.find("8:5544\"Arquivos Externos Associados ao Número de Série        \\x0A"),
              std::string::npos);
  }
}

// The modules' tree beside the host, which is also its module root.
std::string module_tree() { return std::filesystem::path(consulta()).parent_path() / "modules"; }

TEST(Trace, AppendsWholeLinesThatTellEachRunApartEvenWhenRunsShareTheFile) {
  TempFile script("type KS23A00012345\nleave\nchoose 9\nquery\nok\nquit\n");
  TempFile alone;
  ASSERT_EQ(run({consulta(), "--script", script.path(), "--trace", alone.path()}).status, 0);
  const auto solo = lines_of(alone.read());
  ASSERT_GT(solo.size(), 40u);
  EXPECT_TRUE(solo.front().text.starts_with("run started ")) << solo.front().text;

  // What the file held stays, and four runs at once lose and splice nothing.
  TempFile shared("kept\n");
  const std::string one =
      consulta() + " --script " + script.path() + " --trace " + shared.path() + " >/dev/null";
  ASSERT_EQ(
      run({"/bin/sh", "-c", one + " & " + one + " & " + one + " & " + one + " & wait"}).status, 0);
  const auto all = lines_of(shared.read());
  ASSERT_EQ(all.size(), 1 + 4 * solo.size());
  EXPECT_EQ(all.front().text, "kept");
  EXPECT_EQ(all.front().pid, "");
  std::multiset<std::string> texts;
  std::map<std::string, std::size_t> per_run;
  for (std::size_t i = 1; i < all.size(); ++i) {
    ASSERT_NE(all[i].pid, "") << all[i].text;
    ++per_run[all[i].pid];
    if (!all[i].text.starts_with("run started ")) texts.insert(all[i].text);
  }
  EXPECT_EQ(per_run.size(), 4u);
  for (const auto& [pid, n] : per_run) EXPECT_EQ(n, solo.size()) << pid;
  // Every line of a run alone, four times; the date the start-up service
  // gives back may differ from run to run.
  for (std::size_t i = 1; i < solo.size(); ++i) {
    if (!solo[i].text.starts_with("< PGMS\\UTGETDAT.DLL ")) {
      EXPECT_EQ(texts.count(solo[i].text), 4u) << solo[i].text;
    }
  }
}

// A trace that cannot be written: the file it names is left as it was, one
// line on standard error says why, and the run is refused before the window
// with status 3.
TEST(Trace, ATraceThatCannotBeWrittenDamagesNothingAndFailsTheRun) {
  const std::string script_text = "type KS23A00012345\nleave\nquit\n";
  TempFile script(script_text);
  const std::string sample = module_tree() + "/DATA/KST/cadastro.db";
  const std::string sample_before = [&] {
    std::ifstream in(sample);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  }();
  ASSERT_FALSE(sample_before.empty());
  const std::string in_root = module_tree() + "/call.trace";
  const struct {
    std::string trace;
    std::string reason;
  } cases[] = {
      {script.path(), "it is the script being played"},
      {sample, "it lies inside the module root"},
      {in_root, "it lies inside the module root"},
      {"/dev/full", "not a regular file"},
      {"/no-such-directory/call.trace", "No such file or directory"},
      {"/tmp", "Is a directory"},
  };
  for (const auto& c : cases) {
    for (const bool by_environment : {false, true}) {
      SCOPED_TRACE(c.trace + (by_environment ? " from the environment" : " by option"));
      const auto outcome =
          by_environment
              ? run({consulta(), "--script", script.path()}, {"APP_MODULE_TRACE=" + c.trace})
              : run({consulta(), "--script", script.path(), "--trace", c.trace});
      EXPECT_EQ(outcome.status, 3);
      EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
      EXPECT_NE(outcome.err.find(c.trace), std::string::npos) << outcome.err;
      EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(script.read(), script_text);
      EXPECT_FALSE(std::filesystem::exists(in_root));
      std::ifstream in(sample);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), sample_before);
    }
  }
}

// A query module that crashes: everything shown so far is in the output,
// the trace up to the call is in its file, one line names the module, and
// the process ends with the signal.
TEST(Trace, ACrashInAModuleLosesNothingAndEndsTheRunWithItsSignal) {
  TempFile script("type KS23A00012345\nleave\nchoose 9\nquery\nok\nquit\n");
  TempFile trace;
  const auto outcome =
      run({consulta(), "--script", script.path(), "--trace", trace.path()},
          {std::string("APP_MODULE_ROOT=") + DIALOGUE_CRASH_TREE + ":" + module_tree(),
           // A sanitizer would take the signal for its own report.
           "ASAN_OPTIONS=handle_segv=0"});
  EXPECT_EQ(outcome.signal, SIGSEGV);
  EXPECT_EQ(outcome.err,
            "modcall: module \"PGMS\\KST\\KSTP2239.DLL\" crashed: segmentation fault (SIGSEGV)\n");
  EXPECT_TRUE(outcome.out.ends_with(">>> query\n")) << outcome.out;
  EXPECT_NE(outcome.out.find("Opção escolhida: Status do Número de Série"), std::string::npos);
  EXPECT_TRUE(one_run(trace.read()).ends_with(" 3:4\"\\x00\\x00\\x00\\x00\"\n")) << trace.read();
  EXPECT_TRUE(has_line_starting(one_run(trace.read()), "> PGMS\\KST\\KSTP2239.DLL "));
}

}  // namespace
