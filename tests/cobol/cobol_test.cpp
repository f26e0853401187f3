// The two languages in one process, both ways: COBOL main programs that call
// the catalogue and open the window, and a COBOL query module that the
// window launches, from consulta and from a COBOL main program, built with
// and without -fimplicit-init.
#include <gtest/gtest.h>
#include <link.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "modcall/common_area.h"
#include "modcall/module_call.h"
#include "modcall/outside/launched.h"
#include "modcall/outside/lstp0870.h"
#include "tests/dialogue/process.h"
#include "tests/support/catalogue_args.h"

namespace {

using dialogue_test::consulta;
using dialogue_test::run;
using dialogue_test::TempFile;

const std::string production_tree = APP_MODULE_TREE;

struct Build {
  const char* name;
  std::string tree;  // holding the COBOL KSTP2239
};
const Build builds[] = {{"without -fimplicit-init", COBOL_TREE},
                        {"with -fimplicit-init", COBOL_IMPLICIT_TREE}};

// The window opened on KS23A00012345 (or handed it), option 9 chosen and its
// query started three times.
const std::string three_queries = "choose 9\nquery\nquery\nquery\nquit\n";

// The area that the window hands KSTP2239, opened on KS23A00012345 by a
// caller whose area is `caller`: layout C with the validator's details.
std::string launched_area(app::CommonArea caller) {
  caller.ca_program_path.set("PGMS\\KST\\KSTP2239.DLL");
  caller.ca_flag_a.set("N");
  caller.ca_new_set.set("S");
  auto& c = outside::params<outside::LayoutC>(caller);
  app::fill_spaces(c);
  c.serial_no.set("KS23A00012345");
  c.sn_detail_1.set(20230115);
  c.sn_detail_2.set(20230302);
  c.sn_detail_3.set("RF410FFX-220");
  c.sn_detail_4.set("Refrigerador Frost Free 410 L Inox 220 V");
  c.sn_detail_7.set("0012");
  return std::string(app::bytes_of(caller));
}

app::CommonArea consulta_area() {
  app::CommonArea a;
  app::fill_spaces(a);
  a.ca_ctx_1.set("01");
  a.ca_ctx_2.set("MATRIZ");
  a.ca_ctx_3.set("OPERADOR");
  a.ca_ctx_4.set("TERMINAL-01");
  a.ca_level.set("1");
  return a;
}

// What KSTP2239 showed at each launch: its first line (launch count,
// storage state, context words) and the area between the brackets.
struct Launch {
  std::string start;
  std::string area;
};
std::vector<Launch> launches_in(const std::string& out) {
  std::vector<Launch> found;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("KSTP2239 launch ")) found.push_back({line, ""});
    constexpr std::string_view area = "KSTP2239 area [";
    if (line.starts_with(area) && line.ends_with("]") && !found.empty())
      found.back().area = line.substr(area.size(), line.size() - area.size() - 1);
  }
  return found;
}

// Every launch met a freshly loaded module (its WORKING-STORAGE as its VALUE
// clauses set it) that read the words and the area as they were passed.
void expect_three_fresh_launches(const std::string& out, const std::string& words,
                                 const std::string& area) {
  const auto launches = launches_in(out);
  ASSERT_EQ(launches.size(), 3u) << out;
  for (const auto& launch : launches) {
    EXPECT_EQ(launch.start, "KSTP2239 launch 01 FRESH words " + words);
    EXPECT_EQ(launch.area, area);
  }
}

TEST(CobolHost, CallsTheCatalogueAndFindsEveryParameterAsItShouldBe) {
  const auto r =
      run({COBOL_BIN "/catalogue_host"}, {"COB_LIBRARY_PATH=" + production_tree + "/PGMS/LST"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "LSTP0870: every check passed\n");
  EXPECT_EQ(r.err, "");
}

// The COBOL host hands the window a serial number and bytes of its own where
// no field is named, and ends with STOP RUN after the launched COBOL module
// has been loaded and unloaded three times. The lock release at the
// front-end's end gives back 65836, of which the low 16 bits come back.
TEST(CobolHost, OpensTheWindowThatLaunchesACobolModuleAndEndsWithStopRun) {
  TempFile script(three_queries);
  app::CommonArea host = consulta_area();
  host.unnamed_81.set("bytes 81-92");
  host.unnamed_95.set("bytes 95-214");
  const std::string area = launched_area(host);
  for (const Build& build : builds) {
    SCOPED_TRACE(build.name);
    const auto r =
        run({COBOL_BIN "/window_host"},
            {"APP_SCREEN_SCRIPT=" + script.path(),
             "APP_MODULE_ROOT=" COBOL_RELEASE_TREE ":" + build.tree + ":" + production_tree,
             "COB_LIBRARY_PATH=" + production_tree + "/PGMS/KST"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    expect_three_fresh_launches(r.out, "+0000000007 -0000000002", area);
    const auto end = r.out.find("WINHOST ");
    ASSERT_NE(end, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(end),
              "WINHOST RETURN-CODE +000000300\n"
              "WINHOST changed 094 S N\n"
              "WINHOST words +0000000007 -0000000002\n");
  }
}

TEST(CobolModule, LaunchedFromConsultaThreeTimesInOneEntry) {
  TempFile script("type KS23A00012345\nleave\n" + three_queries);
  const std::string area = launched_area(consulta_area());
  for (const Build& build : builds) {
    SCOPED_TRACE(build.name);
    const auto r = run({consulta(), "--script", script.path()},
                       {"APP_MODULE_ROOT=" + build.tree + ":" + production_tree});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    expect_three_fresh_launches(r.out, "+0000000001 +0000000000", area);
  }
}

// STOP RUN in a module ends the process, not only the module: the run says
// which module ended it, and exits with its own status, not STOP RUN's 0.
TEST(CobolModule, StopRunInAModuleEndsTheRunWithALineNamingIt) {
  TempFile script("type KS23A00012345\nleave\nchoose 9\nquery\nquit\n");
  const auto r =
      run({consulta(), "--script", script.path()},
          {"APP_MODULE_ROOT=" + std::string(COBOL_STOP_RUN_TREE) + ":" + production_tree});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.err,
            "modcall: module \"PGMS\\KST\\KSTP2239.DLL\" ended the run itself (exit status 0) "
            "instead of returning\n");
}

// The example of examples/, built and put in a tree of its own as the README
// says: it reads layout B and answers through the application's message box,
// which libcob finds in COB_LIBRARY_PATH.
TEST(CobolModule, TheExampleAnswersWithTheMessageBox) {
  TempFile script("type KS23A00012345\nleave\nchoose 5\nquery\nquit\n");
  const auto r = run({consulta(), "--script", script.path()},
                     {"APP_MODULE_ROOT=" COBOL_EXAMPLE_TREE ":" + production_tree,
                      "COB_LIBRARY_PATH=" + production_tree + "/PGMS"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("\n!!! Aviso: Cliente 00417: pessoa física\n"), std::string::npos) << r.out;
}

bool libcob_loaded() {
  bool found = false;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* found) {
        if (std::string_view(info->dlpi_name).find("/libcob.so") != std::string_view::npos)
          *static_cast<bool*>(found) = true;
        return 0;
      },
      &found);
  return found;
}

// A query module called and unloaded as the front-end does it.
void launch(std::string_view id) {
  app::CommonArea area = consulta_area();
  app::CtxWord word_1, word_2;
  word_1.set(1);
  word_2.set(0);
  app::Chars<40> path;
  path.set("PGMS\\KST\\" + std::string(id) + ".DLL");
  modcall::PathCallEntry entry{};
  outside::Launched::call(path, entry, area, word_1, word_2);
  outside::Launched::unload(path);
}

// In this process, which links no libcob: a C++ module leaves libcob out,
// a COBOL one brings it in initialised, and it stays after the unload.
TEST(CobolModule, BringsLibcobInAndItStays) {
  modcall::set_module_root(std::string(COBOL_TREE) + ":" + production_tree);
  expected::CatalogueArgs catalogue(' ', ' ');
  modcall::CallTableEntry entry{};
  expected::call_with<outside::Lstp0870>(entry, catalogue);
  EXPECT_TRUE(catalogue.program.equals("KSTP2231"));
  EXPECT_FALSE(libcob_loaded());
  launch("KSTP2239");
  EXPECT_TRUE(libcob_loaded());
}

// libcob's signal handlers outlive the module that brought libcob in: the
// signal is libcob's to handle, not a fault in unmapped code.
TEST(CobolModule, ASignalAfterTheUnloadIsHandled) {
  for (const Build& build : builds) {
    SCOPED_TRACE(build.name);
    EXPECT_EXIT(
        {
          modcall::set_module_root(build.tree + ":" + production_tree);
          launch("KSTP2239");
          std::raise(SIGTERM);
        },
        [](int status) { return !WIFSIGNALED(status) || WTERMSIG(status) == SIGTERM; }, "");
  }
}

}  // namespace
