// The call trace of a whole run.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/dialogue/process.h"

namespace {

using dialogue_test::consulta;
using dialogue_test::run;
using dialogue_test::TempFile;

bool has_line_starting(const std::string& trace, std::string_view start) {
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with(start)) return true;
  return false;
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

  for (const auto& trace : {by_option.read(), by_environment.read()}) {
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

}  // namespace
