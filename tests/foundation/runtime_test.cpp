// The module-call run-time with the tiny modules of this folder.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "common/module_call_testing.h"
#include "modcall/common_area.h"
#include "modcall/field.h"
#include "modcall/module_call.h"
#include "modcall/outside/launched.h"
#include "modcall/outside/lstp0870.h"
#include "module_files.h"

namespace {

using namespace std::literals;
using app::Chars;
using foundation::later_tree;
using foundation::loaded;
using foundation::outside_tree;
using foundation::test_tree;

using Counter = modcall::Module<"PGMS\\TST\\COUNTER.DLL", app::Digits<4>, Chars<1>>;
using Retval = modcall::Module<"PGMS\\TST\\RETVAL.DLL", app::Word32>;
using Bare = modcall::Module<"BARE", Chars<8>>;
using MixCase = modcall::Module<"PGMS\\TST\\MixCase.DLL", Chars<8>>;
using Absent = modcall::Module<"PGMS\\TST\\ABSENT.DLL", Chars<8>>;
using Later = modcall::Module<"PGMS\\TST\\LATER.DLL", Chars<8>>;
using Escape = modcall::Module<"..\\foundation-outside\\ESCAPE.DLL", Chars<8>>;
using Probe = modcall::PathModule<Chars<8>>;
using RetvalByPath = modcall::PathModule<app::Word32>;

// A call passes fields of exactly the declared kinds and widths, or it does
// not compile.
template <class M, class... Args>
concept LiteralCallable = requires(modcall::CallTableEntry& e, Args&... a) {
  // Only the validity of the call is asked; nothing runs. A mismatch makes the concept false
  // instead of stopping the build, which is what lets the assertions below demand that a call be
  // rejected.
  M::call(e, a...);
};
// The same question for a call through a path field, where the name is an argument and the entry
// is of another type.
template <class M, class... Args>
concept PathCallable = requires(const Chars<40>& p, modcall::PathCallEntry& e, Args&... a) {
  M::call(p, e, a...);
};
using app::Digits;
using app::Word32;
// The full list of 14 arguments must be accepted first. The rejected lists below each depart from
// it in one place, so their rejection can be put down to that place.
static_assert(LiteralCallable<outside::Lstp0870, Chars<1>, Digits<2>, Chars<8>, Chars<55>, Chars<8>,
                              Digits<1>, Digits<2>, outside::OptionList, Digits<5>, Chars<2>,
                              Chars<8>, Chars<15>, Word32, Word32>);
static_assert(!LiteralCallable<outside::Lstp0870, Chars<1>, Digits<2>, Chars<8>, Chars<54>,
                               Chars<8>, Digits<1>, Digits<2>, outside::OptionList, Digits<5>,
                               Chars<2>, Chars<8>, Chars<15>, Word32, Word32>,
              "a text one byte short");
static_assert(!LiteralCallable<outside::Lstp0870, Chars<1>, Chars<2>, Chars<8>, Chars<55>, Chars<8>,
                               Digits<1>, Digits<2>, outside::OptionList, Digits<5>, Chars<2>,
                               Chars<8>, Chars<15>, Word32, Word32>,
              "characters where digits of the same width are declared");
static_assert(!LiteralCallable<outside::Lstp0870, Chars<1>, Digits<2>, Chars<8>, Chars<55>,
                               Chars<8>, Digits<1>, Digits<2>, Chars<5543>, Digits<5>, Chars<2>,
                               Chars<8>, Chars<15>, Word32, Word32>,
              "a list one byte short");
static_assert(!LiteralCallable<outside::Lstp0870, Chars<1>, Digits<2>, Chars<8>, Chars<55>,
                               Chars<8>, Digits<1>, Digits<2>, outside::OptionList, Digits<5>,
                               Chars<2>, Chars<8>, Chars<15>, Word32>,
              "an argument missing");
static_assert(PathCallable<outside::Launched, app::CommonArea, Word32, Word32>);
static_assert(!PathCallable<outside::Launched, Chars<415>, Word32, Word32>,
              "a record of the right width but not the declared one");
// Both kinds are four bytes wide, so a check on width alone would let this through.
static_assert(!PathCallable<outside::Launched, app::CommonArea, Word32, Chars<4>>,
              "characters where a word is declared");

// Pads the name with spaces to 40 bytes, or cuts it there. A longer name would reach the call as a
// different one, so callers have to mind the length.
Chars<40> path_field(std::string_view name) {
  Chars<40> f;
  f.set(name);
  return f;
}

// Joins the two as plain text, without normalising, because the results are compared with paths
// the run-time returns and asked of the loader by name.
std::string file_in(const std::string& tree, std::string_view relative) {
  return tree + "/" + std::string(relative);
}

// The root and the loaded modules belong to the process, not to a test. Each test therefore starts
// with the test tree as its single root, and the teardown unloads the modules and gives the
// default root back, so that no count or handle carries over into the next.
class Runtime : public ::testing::Test {
 protected:
  void SetUp() override { modcall::set_module_root(test_tree); }
  void TearDown() override {
    modcall::testing::unload_all();
    modcall::set_module_root("");
  }

  // Calls a probe through the path field; who stays "untouched" unless a
  // module was called.
  static std::pair<modcall::ReturnCode, std::string> by_path(std::string_view name) {
    // A new entry for each call, so nothing recorded by an earlier one can influence the result.
    modcall::PathCallEntry entry{};
    Chars<8> who;
    // Eight letters fill the field exactly. Together with a return code of 0 they identify a
    // skipped call, because a probe that runs returns 77 and writes its own name here.
    who.set("untouchd");
    const auto rc = Probe::call(path_field(name), entry, who);
    return {rc, std::string(who.view())};
  }
};

TEST_F(Runtime, MapsANameToAFileUnderTheRoot) {
  // Backslashes become slashes, padding on the right is dropped, and one final .DLL gives way to
  // .so; other endings are kept and .so is added. So A.DLL.DLL becomes A.DLL.so, and COUNTER.DLLX
  // becomes COUNTER.DLLX.so. The mapping does not require that the file exists.
  const struct {
    std::string_view name;
    std::string_view file;
  } cases[] = {
      {"PGMS\\LST\\LSTP0870.DLL", "PGMS/LST/LSTP0870.so"},
      {"SCRRUN", "SCRRUN.so"},
      {"PGMS\\UTBUSY.DLL      ", "PGMS/UTBUSY.so"},
      {"PGMS\\TST\\MixCase.DLL", "PGMS/TST/MixCase.so"},
      {"PGMS\\TST\\MIXCASE", "PGMS/TST/MIXCASE.so"},
      {"PGMS\\A.DLL.DLL", "PGMS/A.DLL.so"},
      {"PGMS\\TST\\COUNTER.DLLX", "PGMS/TST/COUNTER.DLLX.so"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(modcall::file_for(c.name), file_in(test_tree, c.file)) << c.name;
}

TEST_F(Runtime, CallsTheEntryNamedByTheLastComponent) {
  // Each literal module gets its own entry, since an entry records the handle of the module it was
  // resolved to.
  modcall::CallTableEntry bare{}, mixed{};
  Chars<8> who;
  EXPECT_EQ(Bare::call(bare, who), 77);
  EXPECT_EQ(who.view(), "BARE    "sv);
  EXPECT_EQ(MixCase::call(mixed, who), 77);
  EXPECT_EQ(who.view(), "MixCase "sv);
  EXPECT_TRUE(loaded(file_in(test_tree, "BARE.so")));
  EXPECT_TRUE(loaded(file_in(test_tree, "PGMS/TST/MixCase.so")));

  // The path field reaches the same modules with the same results as the literal names above.
  EXPECT_EQ(by_path("PGMS\\TST\\MixCase.DLL"), std::pair(modcall::ReturnCode{77}, "MixCase "s));
  EXPECT_EQ(by_path("BARE"), std::pair(modcall::ReturnCode{77}, "BARE    "s));
  // Letter case is kept: there is no MIXCASE.so.
  EXPECT_EQ(by_path("PGMS\\TST\\MIXCASE.DLL"), std::pair(modcall::ReturnCode{0}, "untouchd"s));
}

TEST_F(Runtime, AnUnloadLeavesEveryHandleStaleAndTheNextCallFindsTheModuleFresh) {
  const std::string file = file_in(test_tree, "PGMS/TST/COUNTER.so");
  // Two entries stand for two callers of one module. They share its storage, so their calls add up
  // to one count, but each holds a handle of its own.
  modcall::CallTableEntry entry{}, other_caller{};
  app::Digits<4> calls;
  Chars<1> never_set;
  Counter::call(entry, calls, never_set);
  // A copy, because the call after the unload writes a new handle into the entry, and the two load
  // ids are compared at the end.
  const modcall::Handle first = entry.handle;
  Counter::call(entry, calls, never_set);
  Counter::call(other_caller, calls, never_set);
  EXPECT_EQ(calls.view(), "0003"sv);
  EXPECT_EQ(never_set.view(), " "sv);  // storage starts as spaces
  EXPECT_EQ(entry.handle.load_id, first.load_id);
  EXPECT_TRUE(entry.handle.current());

  Counter::unload();
  EXPECT_FALSE(loaded(file));
  // Both handles are stale at once, without a further call through either. Using one afterwards
  // would jump to an address that is no longer mapped.
  EXPECT_FALSE(entry.handle.current());
  EXPECT_FALSE(other_caller.handle.current());

  Counter::call(entry, calls, never_set);
  EXPECT_EQ(calls.view(), "0001"sv);
  EXPECT_TRUE(loaded(file));
  EXPECT_TRUE(entry.handle.current());
  EXPECT_NE(entry.handle.load_id, first.load_id);
  // The file is loaded again, but a handle belongs to one load and not to a file name, so the
  // other caller's stays stale until it calls.
  EXPECT_FALSE(other_caller.handle.current());
  Counter::call(other_caller, calls, never_set);
  // The second caller's call finds the new load instead of starting another: the count goes on
  // from 1 to 2 and both entries share one load id.
  EXPECT_EQ(calls.view(), "0002"sv);
  EXPECT_EQ(other_caller.handle.load_id, entry.handle.load_id);
}

// A file loaded ahead of its calls, as a process that forks its runs
// loads it: its first call finds it as at load, and the file is the calls'
// own after it, so that its unload unloads it and the next load is fresh.
TEST_F(Runtime, APreloadedModuleIsAsFreshAsALoadedOneAndItsUnloadUnloadsIt) {
  const std::string file = file_in(test_tree, "PGMS/TST/COUNTER.so");
  modcall::preload(Counter::name);
  modcall::preload("PGMS\\TST\\ABSENT.DLL");  // passed over
  EXPECT_TRUE(loaded(file));
  modcall::CallTableEntry entry{};
  app::Digits<4> calls;
  Chars<1> never_set;
  // The first call must count from 1, as after an ordinary load, and the second must go on to 2:
  // being fresh applies to the first call alone.
  for (const auto* expected : {"0001", "0002"}) {
    Counter::call(entry, calls, never_set);
    EXPECT_EQ(calls.view(), std::string_view(expected));
  }
  Counter::unload();
  // The loader counts references, so one left over from the preload would keep the file loaded
  // here.
  EXPECT_FALSE(loaded(file));
  Counter::call(entry, calls, never_set);
  EXPECT_EQ(calls.view(), "0001"sv);
}

TEST_F(Runtime, ThePathFieldIsResolvedAfreshOnEveryCall) {
  // One entry serves both calls on purpose. It still holds what the call of BARE recorded, and
  // that must not answer for the second name.
  modcall::PathCallEntry entry{};
  Chars<8> who;
  EXPECT_EQ(Probe::call(path_field("BARE"), entry, who), 77);
  EXPECT_EQ(who.view(), "BARE    "sv);
  EXPECT_EQ(Probe::call(path_field("PGMS\\TST\\MixCase.DLL"), entry, who), 77);
  EXPECT_EQ(who.view(), "MixCase "sv);

  // Right after each call through the field, the front-end unloads it.
  Probe::unload(path_field("PGMS\\TST\\MixCase.DLL"));
  // The unload concerns the named module alone; BARE, called through the same entry, stays.
  EXPECT_FALSE(loaded(file_in(test_tree, "PGMS/TST/MixCase.so")));
  EXPECT_TRUE(loaded(file_in(test_tree, "BARE.so")));
}

TEST_F(Runtime, APathFieldThatNamesNoModuleSkipsTheCall) {
  // A return code of 0 alone would not prove a skip, since a module may return 0 itself. The
  // untouched field shows that none ran.
  const auto skipped = std::pair(modcall::ReturnCode{0}, "untouchd"s);
  EXPECT_EQ(by_path(""), skipped);
  EXPECT_EQ(by_path("PGMS\\TST\\ABSENT.DLL"), skipped);
  // and the unload that follows a skipped call does nothing.
  Probe::unload(path_field(""));
  Probe::unload(path_field("PGMS\\TST\\ABSENT.DLL"));
}

TEST_F(Runtime, AFileWithoutTheNamedEntryIsNotKeptLoaded) {
  // BARE's file under another name: it loads, but has no entry OTHER.
  const auto root = std::filesystem::path(testing::TempDir()) /
                    ("foundation-no-entry-" + std::to_string(getpid()));
  // The process id in the name keeps runs at the same time from sharing the directory.
  std::filesystem::create_directories(root);
  std::filesystem::copy_file(file_in(test_tree, "BARE.so"), root / "OTHER.so",
                             std::filesystem::copy_options::overwrite_existing);
  modcall::set_module_root(root.string());
  // The entry looked for comes from the last part of the name, OTHER, while the copied file still
  // exports BARE. So the load succeeds, the lookup fails and the call is skipped.
  EXPECT_EQ(by_path("OTHER"), std::pair(modcall::ReturnCode{0}, "untouchd"s));
  // The failed lookup has to release the file it has just opened, or it would stay in the process
  // with no entry to unload it by.
  EXPECT_FALSE(loaded((root / "OTHER.so").string()));
  std::filesystem::remove_all(root);
}

TEST_F(Runtime, UnloadingWhatIsNotLoadedDoesNothing) {
  const std::string idle = file_in(test_tree, "PGMS/TST/IDLE.so");
  // An unload must not load the file in order to find it. The names after it are absent, refused
  // and empty, and none of them may end the process.
  modcall::unload("PGMS\\TST\\IDLE.DLL");
  modcall::unload("PGMS\\TST\\ABSENT.DLL");
  modcall::unload("..\\foundation-outside\\ESCAPE.DLL");
  modcall::unload("");
  EXPECT_FALSE(loaded(idle));

  // A second unload must not release the file a second time: a handle that
  // someone else holds keeps it loaded.
  const std::string counter = file_in(test_tree, "PGMS/TST/COUNTER.so");
  // This is a reference of the test's own. With the one the run-time takes for the call below, the
  // loader counts two.
  void* own = dlopen(counter.c_str(), RTLD_NOW);
  ASSERT_NE(own, nullptr);
  modcall::CallTableEntry entry{};
  app::Digits<4> calls;
  Chars<1> never_set;
  Counter::call(entry, calls, never_set);
  Counter::unload();
  // The first unload gave back the run-time's reference. If this one gave back another, it would
  // be the test's, and the file would be gone in the next line.
  Counter::unload();
  EXPECT_TRUE(loaded(counter));
  // With the last reference released the file leaves, which shows that the run-time had kept none.
  dlclose(own);
  EXPECT_FALSE(loaded(counter));
}

TEST_F(Runtime, KeepsTheLow16BitsOfWhatTheCalleeGivesBack) {
  // The result is the value modulo 65536, without a sign: 0x12345 keeps 0x2345, -1 keeps 65535,
  // and -65536, which is 0xFFFF0000, keeps 0. A callee that returns 0x10000 therefore looks to its
  // caller like one that returned 0.
  const struct {
    std::int32_t given;
    int kept;
  } cases[] = {
      {0, 0},       {5, 5},          {0xFFFF, 65535}, {-1, 65535}, {0x12345, 0x2345},
      {0x10000, 0}, {0x7FFF0000, 0}, {-65536, 0},
  };
  modcall::CallTableEntry entry{};
  modcall::PathCallEntry path_entry{};
  for (const auto& c : cases) {
    app::Word32 value;
    value.set(c.given);
    EXPECT_EQ(int{Retval::call(entry, value)}, c.kept) << c.given;
    // Both ways of calling must cut the value alike, so the same word is sent through the path
    // field too.
    EXPECT_EQ(int{RetvalByPath::call(path_field("PGMS\\TST\\RETVAL.DLL"), path_entry, value)},
              c.kept)
        << c.given;
  }
}

TEST_F(Runtime, RefusesNamesThatCouldReachOutsideTheRootWhateverTheRoots) {
  // Names that a careless mapping would turn into a module file, outside
  // the root or inside it.
  const std::string absolute = [] {
    // The full path of a real module file, written with backslashes. If a mapping turned them into
    // slashes and took the result as absolute, the file would be found.
    std::string s = outside_tree + "/ESCAPE";
    for (char& c : s)
      if (c == '/') c = '\\';
    return s;
  }();
  const std::string unsafe[] = {
      "..\\foundation-outside\\ESCAPE.DLL",
      "PGMS\\..\\..\\foundation-outside\\ESCAPE.DLL",
      absolute,
      absolute + ".DLL",
      outside_tree + "/ESCAPE",
      "C:ESCAPE.DLL",
      "C:\\BARE",
      "\\BARE",
      "/BARE",
      ".\\BARE",
      "PGMS\\..\\BARE",
      "PGMS\\TST\\.\\MixCase.DLL",
      "PGMS\\\\TST\\MixCase.DLL",
      "PGMS\\TST\\MixCase.DLL\\",
      "PGMS/TST/MixCase.DLL",
      " BARE",
      "BA RE",
      "BARE\t",
      std::string("BARE\0", 5),
      "BARE*",
      "~\\BARE",
      "PGMS\\TST\\MixCas\xE9.DLL",
  };
  // The outside tree as a root of its own reaches ESCAPE only by its plain
  // name, which no test here calls.
  for (const std::string& roots :
       {test_tree, test_tree + ":" + later_tree, later_tree + ":" + test_tree,
        "/no-such-root:" + test_tree + ":" + outside_tree}) {
    // The roots change while names are being refused, so that a refusal cannot depend on which
    // root is searched first or on whether one exists.
    modcall::set_module_root(roots);
    for (const auto& name : unsafe) {
      // A refused name has no file at all. This differs from a valid name that is merely absent,
      // which still maps to a path under the first root.
      EXPECT_EQ(modcall::file_for(name), std::nullopt) << roots << " " << name;
      // The path field holds 40 bytes. A longer name would be cut to another one, and the result
      // would say nothing about the name in the list.
      if (name.size() <= 40) {
        EXPECT_EQ(by_path(name), std::pair(modcall::ReturnCode{0}, "untouchd"s))
            << roots << " " << name;
      }
      // Refused names must also pass through an unload without effect and without ending the
      // process.
      modcall::unload(name);
    }
  }
  // No valid name is called in this test, so a file found loaded here or in the trees below could
  // only have come in through a name that should have been refused.
  EXPECT_FALSE(loaded(file_in(outside_tree, "ESCAPE.so")));
  for (const std::string& tree : {test_tree, later_tree}) {
    EXPECT_FALSE(loaded(file_in(tree, "BARE.so")));
    EXPECT_FALSE(loaded(file_in(tree, "PGMS/TST/MixCase.so")));
  }
}

// NESTER meets itself again while it runs: "P" through the path field, "U"
// by an unload, "L" by its literal name. SILENT does the same, declaring
// nothing: the calls made through the run-time are counted for it.
using Nester = modcall::PathModule<Chars<40>, Chars<1>>;
constexpr std::string_view nesters[] = {"PGMS\\TST\\NESTER.DLL", "PGMS\\TST\\SILENT.DLL"};

modcall::ReturnCode nest(std::string_view name, char how) {
  // The same field is both the name to call and the module's first argument, so the module is told
  // to call or unload itself.
  Chars<40> path = path_field(name);
  Chars<1> h;
  h.bytes[0] = how;
  modcall::PathCallEntry entry{};
  // The module returns 1 plus the nested result: 1 means that the nested call was skipped or that
  // there was none.
  return Nester::call(path, entry, path, h);
}

TEST_F(Runtime, AModuleThatIsRunningIsNeitherCalledAgainNorUnloaded) {
  for (const auto name : nesters) {
    SCOPED_TRACE(name);
    // Skips the nine characters of the folder part and takes the six of the module's name. A
    // further entry in the list must have the same shape.
    const std::string file =
        file_in(test_tree, "PGMS/TST/" + std::string(name.substr(9, 6)) + ".so");
    // The nested call is skipped: 1 plus the 0 of a skipped call.
    EXPECT_EQ(nest(name, 'P'), 1);
    // The unload while it runs does nothing; one after it returned unloads.
    EXPECT_EQ(nest(name, 'U'), 1);
    // Had the nested unload taken effect, the module would have returned into code that was no
    // longer mapped. Still being loaded shows that the request was dropped, not put off until the
    // return.
    EXPECT_TRUE(loaded(file));
    modcall::unload(name);
    EXPECT_FALSE(loaded(file));
    // and it can be called again once it returned.
    EXPECT_EQ(nest(name, 'P'), 1);
  }
}

// Several roots, searched in order.
using SearchPath = Runtime;

TEST_F(SearchPath, ANameResolvesToTheFileInTheFirstRootThatHasIt) {
  // BARE is in both trees and shows which root wins; LATER is in one and shows that the search
  // goes on past a root without it.
  const struct {
    std::string roots;
    std::string bare;   // where BARE is found
    std::string later;  // where LATER is found
  } cases[] = {
      {test_tree + ":" + later_tree, test_tree, later_tree},
      {later_tree + ":" + test_tree, later_tree, later_tree},
      // A root that does not exist is skipped, and so is an empty one.
      {"/no-such-root:" + test_tree + ":" + later_tree, test_tree, later_tree},
      {"::" + test_tree + "::" + later_tree + ":", test_tree, later_tree},
  };
  for (const auto& c : cases) {
    modcall::set_module_root(c.roots);
    EXPECT_EQ(modcall::file_for("BARE"), file_in(c.bare, "BARE.so")) << c.roots;
    EXPECT_EQ(modcall::file_for("PGMS\\TST\\LATER.DLL"), file_in(c.later, "PGMS/TST/LATER.so"))
        << c.roots;
    EXPECT_EQ(by_path("PGMS\\TST\\LATER.DLL"), std::pair(modcall::ReturnCode{77}, "LATER   "s));

    // The entry is new for each order of roots, so BARE has to be resolved again.
    modcall::CallTableEntry entry{};
    Chars<8> who;
    EXPECT_EQ(Bare::call(entry, who), 77) << c.roots;
    // Both BARE files write the same name and return 77, so the call cannot tell them apart. The
    // loader is asked instead which file holds the entry's address.
    Dl_info info{};
    ASSERT_NE(dladdr(entry.handle.entry, &info), 0);
    EXPECT_EQ(info.dli_fname, file_in(c.bare, "BARE.so")) << c.roots;
    // BARE has to go before the next order of roots is tried, because a copy still loaded could
    // answer the call in place of the file expected there.
    Bare::unload();
    EXPECT_FALSE(loaded(file_in(c.bare, "BARE.so"))) << c.roots;
    Later::unload();
  }
  // A name that no root has maps to its file under the first.
  EXPECT_EQ(modcall::file_for("PGMS\\TST\\ABSENT.DLL"), file_in(test_tree, "PGMS/TST/ABSENT.so"));
  // Having a path does not mean that the file exists: the call still finds nothing and is skipped.
  EXPECT_EQ(by_path("PGMS\\TST\\ABSENT.DLL"), std::pair(modcall::ReturnCode{0}, "untouchd"s));
}

TEST_F(SearchPath, AModuleIsUnloadedWhicheverRootItCameFrom) {
  const std::string file = file_in(later_tree, "PGMS/TST/LATER.so");
  modcall::set_module_root(test_tree + ":" + later_tree);
  modcall::CallTableEntry entry{};
  Chars<8> who;
  EXPECT_EQ(Later::call(entry, who), 77);
  ASSERT_TRUE(loaded(file));
  Later::unload();
  EXPECT_FALSE(loaded(file));
  EXPECT_FALSE(entry.handle.current());

  // Loaded while the later tree was a root, unloaded after it no longer is.
  EXPECT_EQ(Later::call(entry, who), 77);
  // A change of roots affects later searches only. The module stays loaded and its handle stays
  // current.
  modcall::set_module_root(test_tree);
  EXPECT_TRUE(entry.handle.current());
  // Under the new root the name maps to a file in the test tree that does not exist. The unload
  // therefore has to go by what was loaded under the name, not by searching again.
  Later::unload();
  EXPECT_FALSE(loaded(file));
  EXPECT_FALSE(entry.handle.current());
}

TEST_F(SearchPath, TheTestsUnloadEveryModuleWhicheverRootItCameFrom) {
  modcall::set_module_root(test_tree + ":" + later_tree);
  modcall::CallTableEntry counter{}, later{};
  app::Digits<4> calls;
  Chars<1> never_set;
  Chars<8> who;
  Counter::call(counter, calls, never_set);
  Later::call(later, who);
  // One call clears modules from both roots. The teardown of this fixture relies on it, since
  // tests change the roots while modules are loaded.
  modcall::testing::unload_all();
  EXPECT_FALSE(loaded(file_in(test_tree, "PGMS/TST/COUNTER.so")));
  EXPECT_FALSE(loaded(file_in(later_tree, "PGMS/TST/LATER.so")));
  EXPECT_FALSE(counter.handle.current());
  EXPECT_FALSE(later.handle.current());
  // Fresh, as after any unload.
  Counter::call(counter, calls, never_set);
  EXPECT_EQ(calls.view(), "0001"sv);
}

TEST_F(SearchPath, AListWithNoDirectoryGivesTheDefaultBack) {
  modcall::set_module_root("");
  // The default is read and not written out, because it can follow the environment, as the
  // relocated tree's test shows with APP_MODULE_ROOT.
  const std::string standard = modcall::module_root();
  // Two colons give three empty parts and no directory, which must count as an empty list and not
  // as a root with an empty name.
  modcall::set_module_root("::");
  EXPECT_EQ(modcall::module_root(), standard);
  modcall::set_module_root(test_tree + ":" + later_tree);
  EXPECT_EQ(modcall::module_root(), test_tree + ":" + later_tree);
}

TEST_F(SearchPath, AFileUnderTheRootsIsTheOneInTheFirstRootThatHasIt) {
  modcall::set_module_root(later_tree + ":" + test_tree);
  // The first root lacks this file, so the second answers. BARE is in both and comes from the
  // first, and a file in neither gets its path under the first root. The argument is a relative
  // path with its extension, not a module name.
  EXPECT_EQ(modcall::file_under_roots("PGMS/TST/COUNTER.so"),
            file_in(test_tree, "PGMS/TST/COUNTER.so"));
  EXPECT_EQ(modcall::file_under_roots("BARE.so"), file_in(later_tree, "BARE.so"));
  EXPECT_EQ(modcall::file_under_roots("DATA/NONE.txt"), file_in(later_tree, "DATA/NONE.txt"));
}

// The death tests run in a child process, in the root the parent set.
class RuntimeDeathTest : public Runtime {};

// The exit status has a meaning only after a normal exit, so that is tested first. A child killed
// by a signal does not count as a controlled end.
bool failed(int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; }

// Exactly one line, naming what it is given.
testing::Matcher<const std::string&> one_line_naming(std::string_view a, std::string_view b) {
  return testing::AllOf(testing::HasSubstr(std::string(a)), testing::HasSubstr(std::string(b)),
                        testing::Truly([](const std::string& s) {
                          // The count comes first for a reason: on an empty text it gives 0 and
                          // the last character is not read.
                          return std::count(s.begin(), s.end(), '\n') == 1 && s.back() == '\n';
                        }));
}

TEST_F(RuntimeDeathTest, ALiteralNameThatCannotBeResolvedEndsTheProcess) {
  modcall::CallTableEntry entry{};
  Chars<8> who;
  // The call runs in a child process, so the entry here stays unresolved and the test goes on.
  // Through a path field the same absent module would only be skipped.
  EXPECT_EXIT(Absent::call(entry, who), failed,
              one_line_naming("PGMS\\TST\\ABSENT.DLL", file_in(test_tree, "PGMS/TST/ABSENT.so")));
  // This name is refused before a file is looked for, so the line gives the name and the reason
  // but no path.
  EXPECT_EXIT(Escape::call(entry, who), failed,
              one_line_naming("..\\foundation-outside\\ESCAPE.DLL", "not a valid module name"));
}

// Whatever holds the terminal gets it back before the line that says why:
// the hooks run last registered first, then the one line.
TEST_F(RuntimeDeathTest, TheFatalHooksRunBeforeTheLastLine) {
  modcall::CallTableEntry entry{};
  Chars<8> who;
  // The hooks are registered inside the child, so they do not pile up in the test process and add
  // lines to other death tests.
  const auto ends = [&] {
    modcall::at_fatal_end([]() noexcept { std::fputs("first\n", stderr); });
    modcall::at_fatal_end([]() noexcept { std::fputs("second\n", stderr); });
    Absent::call(entry, who);
  };
  // The expression has to match the whole error output, which rules out a second message or a hook
  // that runs twice.
  EXPECT_EXIT(ends(), failed, testing::MatchesRegex("second\nfirst\nmodcall: cannot call[^\n]*\n"));
}

TEST_F(RuntimeDeathTest, ALiteralCallOfAModuleThatIsRunningEndsTheProcess) {
  // The outer call goes through the path field and succeeds; it is the nested call by literal name
  // that cannot be skipped and so ends the process.
  for (const auto name : nesters)
    EXPECT_EXIT(
        nest(name, 'L'), failed,
        one_line_naming("\"" + std::string(name) + "\"", "running: its call has not returned"));
}

TEST_F(RuntimeDeathTest, TheTraceSaysWhyARunningModuleWasNotCalledOrUnloaded) {
  const std::string trace = testing::TempDir() + "foundation-trace-" + std::to_string(getpid());
  const auto traced = [&] {
    // Tracing is switched on in the child alone, so the parent's later tests run without it.
    modcall::set_trace_file(trace);
    nest(nesters[0], 'P');
    nest(nesters[0], 'U');
    std::ifstream in(trace);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // The nested call leaves the skip line and the nested unload the keep line, with the same
    // reason. The file is read while the run-time may still be writing to it, so its lines have to
    // be there as soon as the calls return.
    return text.find("] skip PGMS\\TST\\NESTER.DLL (running: its call has not returned)\n") !=
               std::string::npos &&
           text.find("] keep PGMS\\TST\\NESTER.DLL (running: its call has not returned)\n") !=
               std::string::npos;
  };
  // The child's variables are lost when it ends, so the result of the checks travels as its exit
  // status.
  EXPECT_EXIT(std::exit(traced() ? 0 : 1), testing::ExitedWithCode(0), "");
  std::remove(trace.c_str());
}

// In a child process too, because the trace cannot be switched off again.
TEST_F(RuntimeDeathTest, TheTraceSeesCallsThroughHandlesRecordedBeforeIt) {
  const std::string trace = testing::TempDir() + "foundation-trace-" + std::to_string(getpid());
  const auto traced_twice = [&] {
    modcall::CallTableEntry entry{};
    app::Digits<4> calls;
    Chars<1> never_set;
    // This call fills the entry, so the later ones could go straight through the recorded handle.
    // They have to be traced all the same.
    Counter::call(entry, calls, never_set);  // recorded before the trace
    modcall::set_trace_file(trace);
    Counter::call(entry, calls, never_set);
    Counter::call(entry, calls, never_set);
    std::ifstream in(trace);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const auto lines = [&](std::string_view start) {
      std::size_t n = 0;
      // Counts the occurrences by starting each search one character after the last match, until
      // none is left.
      for (auto at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) ++n;
      return n;
    };
    // Three calls ran but two were traced, so the text must hold two lines for entering and two
    // for returning. A third would mean that the first call had been recorded after all.
    return calls.view() == "0003" && lines("> PGMS\\TST\\COUNTER.DLL 1:") == 2 &&
           lines("< PGMS\\TST\\COUNTER.DLL rc=0 1:") == 2;
  };
  EXPECT_EXIT(std::exit(traced_twice() ? 0 : 1), testing::ExitedWithCode(0), "");
  std::remove(trace.c_str());
}

TEST_F(RuntimeDeathTest, TheTraceNamesTheFileLoadedFromALaterRoot) {
  const std::string trace = testing::TempDir() + "foundation-trace-" + std::to_string(getpid());
  const auto traced = [&] {
    modcall::set_module_root(test_tree + ":" + later_tree);
    modcall::set_trace_file(trace);
    modcall::CallTableEntry entry{};
    Chars<8> who;
    Later::call(entry, who);
    Later::unload();
    std::ifstream in(trace);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // The id is taken inside the child, since the trace marks its lines with the process that
    // wrote them.
    const std::string pid = "[" + std::to_string(getpid()) + "] ";
    // Together the three checks fix the order: the start line opens the text, the load line with
    // the path in the second root follows, and the unload line is the last.
    return text.starts_with(pid + "run started ") &&
           text.find("\n" + pid + "load PGMS\\TST\\LATER.DLL " +
                     file_in(later_tree, "PGMS/TST/LATER.so") + "\n") != std::string::npos &&
           text.ends_with("\n" + pid + "unload PGMS\\TST\\LATER.DLL\n");
  };
  EXPECT_EXIT(std::exit(traced() ? 0 : 1), testing::ExitedWithCode(0), "");
  std::remove(trace.c_str());
}

}  // namespace
