// Broken module files and environments, each met once through the path
// field, where the call is skipped with its reason in the trace, and once by
// a literal name, where the process ends with one line that says why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "modcall/field.h"
#include "modcall/module_call.h"
#include "module_files.h"

namespace {

namespace fs = std::filesystem;
using app::Chars;
using foundation::test_tree;

std::string read(const fs::path& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Exactly one line, holding every part given.
testing::Matcher<const std::string&> one_line_with(const std::string& a, const std::string& b) {
  return testing::AllOf(testing::HasSubstr(a), testing::HasSubstr(b),
                        testing::Truly([](const std::string& s) {
                          return std::count(s.begin(), s.end(), '\n') == 1 && s.back() == '\n';
                        }));
}

bool failed(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 1; }

// Leaves the process no file descriptor to open.
void use_up_descriptors() {
  const int next = dup(STDIN_FILENO);
  close(next);
  const rlimit limit{static_cast<rlim_t>(next), static_cast<rlim_t>(next)};
  setrlimit(RLIMIT_NOFILE, &limit);
}

class Faults : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(testing::TempDir()) / ("foundation-faults-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

struct Case {
  const char* what;
  std::string name;                           // the module name called
  std::function<void(const fs::path&)> make;  // what the root holds
  std::string reason;                         // how the reason starts, in the trace and in the line
  std::string roots;                          // the root itself when empty
  bool few_descriptors = false;
};

TEST_F(Faults, EachBrokenModuleOrRootIsSkippedWithItsReasonOrEndsTheProcessWithIt) {
  const auto copy = [](const std::string& from, const std::string& to) {
    return [=](const fs::path& root) {
      fs::create_directories((root / to).parent_path());
      fs::copy_file(test_tree + "/" + from, root / to);
    };
  };
  const auto write = [](const std::string& to, const std::string& text) {
    return [=](const fs::path& root) { std::ofstream(root / to) << text; };
  };
  const std::string r = root_.string();
  const Case cases[] = {
      {"missing", "GONE", [](const fs::path&) {}, "no such module: " + r + "/GONE.so", "", false},
      {"not a shared object", "TEXT", write("TEXT.so", "not a module\n"),
       "not a module: " + r + "/TEXT.so: ", "", false},
      {"empty", "EMPTY", write("EMPTY.so", ""), "not a module: " + r + "/EMPTY.so: ", "", false},
      {"a directory", "DIR", [](const fs::path& root) { fs::create_directory(root / "DIR.so"); },
       "not a module: " + r + "/DIR.so is a directory", "", false},
      {"a symbolic link loop", "LOOP",
       [](const fs::path& root) { fs::create_symlink(root / "LOOP.so", root / "LOOP.so"); },
       "cannot open " + r + "/LOOP.so: Too many levels of symbolic links", "", false},
      {"no entry of its name", "OTHER", copy("BARE.so", "OTHER.so"),
       "no entry OTHER in " + r + "/OTHER.so", "", false},
      // A library the file depends on has the function; it must not be taken.
      {"named after a function of a library it uses", "abort", copy("BARE.so", "abort.so"),
       "no entry abort in " + r + "/abort.so", "", false},
      {"another parameter count", "PGMS\\TST\\COUNTER.DLL",
       copy("PGMS/TST/COUNTER.so", "PGMS/TST/COUNTER.so"),
       "declares 2 parameters; the call passes 1", "", false},
      {"too few file descriptors", "BARE", copy("BARE.so", "BARE.so"),
       "cannot open " + r + "/BARE.so: Too many open files", "", true},
      {"a root that does not exist", "BARE", [](const fs::path&) {},
       "no such module: " + r + "/none/BARE.so", r + "/none", false},
      {"a root that loops", "BARE",
       [](const fs::path& root) { fs::create_directory_symlink(root / "loop", root / "loop"); },
       "cannot open " + r + "/loop/BARE.so: Too many levels of symbolic links", r + "/loop", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make(root_);
    const std::string trace =
        (root_.parent_path() / ("faults-trace-" + std::to_string(getpid()))).string();
    std::remove(trace.c_str());
    const auto prepare = [&] {
      modcall::set_module_root(c.roots.empty() ? r : c.roots);
      modcall::set_trace_file(trace);
      // The trace opens at its first line, before the descriptors run out.
      modcall::unload("NOTHING");
      Chars<40> nothing;
      nothing.set("");
      modcall::PathCallEntry warm_up{};
      modcall::PathModule<>::call(nothing, warm_up);
      if (c.few_descriptors) use_up_descriptors();
    };

    // Through the path field: skipped, nothing written, the reason traced.
    EXPECT_EXIT(
        {
          prepare();
          Chars<40> path;
          path.set(c.name);
          Chars<8> who;
          who.set("untouchd");
          modcall::PathCallEntry entry{};
          const auto rc = modcall::PathModule<Chars<8>>::call(path, entry, who);
          // No destructors: with no descriptor left, a sanitizer could not check them.
          std::_Exit(rc == 0 && who.view() == "untouchd" ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_THAT(read(trace), testing::HasSubstr("skip " + c.name + " (" + c.reason));

    // By a literal name: one line naming the module and the reason, status 1.
    EXPECT_EXIT(
        {
          prepare();
          modcall::CallTableEntry entry{};
          Chars<8> who;
          // As Module<NAME, Chars<8>>::call does on its first call.
          modcall::detail::resolve_and_invoke(c.name, entry, who);
        },
        failed, one_line_with("cannot call module \"" + c.name + "\"", c.reason));
    std::remove(trace.c_str());
  }
}

// The constructor runs inside the loader: the line names the module being
// loaded, and the process ends with the signal the module raised.
TEST_F(Faults, AModuleWhoseConstructorCrashesEndsTheProcessWithItsSignalAndItsName) {
  EXPECT_EXIT(
      {
        modcall::take_crash_signals();
        modcall::set_module_root(test_tree);
        Chars<40> path;
        path.set("PGMS\\TST\\CRASHER.DLL");
        Chars<8> who;
        modcall::PathCallEntry entry{};
        modcall::PathModule<Chars<8>>::call(path, entry, who);
      },
      testing::KilledBySignal(SIGABRT),
      one_line_with("module \"PGMS\\TST\\CRASHER.DLL\" crashed", "SIGABRT"));
}

}  // namespace
