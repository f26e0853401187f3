// The task registry, called by name as the front-end calls it.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "modcall/outside/uttaskrg.h"
#include "platform/utility/messages.h"
#include "platform/utility/registry.h"
#include "platform/utility/status_codes.h"
#include "platform/utility/task_record.h"
#include "tests/platform/test_fields.h"

namespace {

struct Answer {
  std::string status_code;
  std::string target_path;
};

Answer ask_registry(char function, std::string_view target_id, std::string_view status_in,
                    std::string_view path_in = "") {
  static modcall::CallTableEntry entry{};
  auto call_function = test::chars<1>(std::string_view(&function, 1));
  auto own_id = test::chars<8>("KSTP2210");
  auto target = test::chars<8>(target_id);
  auto path = test::chars<40>(path_in);
  auto ctx_4 = test::chars<15>("CTX4");
  auto code = test::digits<5>(status_in);
  app::Word32 word_1{}, word_2{};
  outside::Uttaskrg::call(entry, call_function, own_id, target, path, ctx_4, code, word_1, word_2);
  return {std::string(code.view()), std::string(path.view())};
}

TEST(TaskRegistry, GivesEveryLaunchableModuleTheGoAheadAndItsPath) {
  for (const std::string_view id : utility::launchable_ids()) {
    SCOPED_TRACE(id);
    // A code left by an earlier step does not stand in the way.
    const Answer a = ask_registry('I', id, "00255");
    EXPECT_EQ(a.status_code, "00000");
    EXPECT_EQ(a.target_path, test::padded("PGMS\\KST\\" + std::string(id) + ".DLL", 40));
    // The front-end calls that path: it must name a module of the tree.
    const auto file = modcall::file_for(a.target_path);
    ASSERT_TRUE(file.has_value());
    EXPECT_TRUE(std::filesystem::exists(*file)) << *file;
  }
}

TEST(TaskRegistry, RefusesAnyOtherIdentifierWithACodeThatHasAText) {
  for (const std::string_view id : {"KSTP2210", "KSTP2240", "kstp2231", "KSTP223", "        "}) {
    SCOPED_TRACE(id);
    const Answer a = ask_registry('I', id, "00000");
    EXPECT_EQ(a.status_code, "00801");
    EXPECT_EQ(a.target_path, test::padded("", 40)) << "the path stays as it came";
  }
  EXPECT_TRUE(utility::notice_text(test::digits<5>(outside::Uttaskrg::not_launchable)).has_value());
}

// A directory of its own, removed with the object.
struct TempDir {
  TempDir() {
    std::string name = "/tmp/registry-test-XXXXXX";
    if (mkdtemp(name.data()) != nullptr) path = name;
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::filesystem::path path;
};

TEST(TaskRegistry, RefusesALaunchableModuleThatDoesNotLoadFromTheTree) {
  const std::string production = modcall::module_root();
  TempDir empty, broken;
  std::filesystem::create_directories(broken.path / "PGMS/KST");
  std::ofstream{broken.path / "PGMS/KST/KSTP2238.so"} << "not a module";
  (void)ask_registry('E', "        ", "00000");  // the registry itself from the production tree
  for (const auto& root : {empty.path.string(), broken.path.string() + ":" + production}) {
    SCOPED_TRACE(root);
    modcall::unload("PGMS\\KST\\KSTP2238.DLL");
    modcall::set_module_root(root);
    const Answer a = ask_registry('I', "KSTP2238", "00000");
    modcall::set_module_root(production);
    EXPECT_EQ(a.status_code, "00803");
    EXPECT_EQ(a.target_path, test::padded("", 40)) << "the path stays as it came";
  }
  EXPECT_EQ(ask_registry('I', "KSTP2238", "00000").status_code, "00000");
}

TEST(TaskRegistry, AcceptsTheEndAndRefusesUnknownFunctions) {
  const Answer end = ask_registry('E', "KSTP2239", "00000", "PGMS\\KST\\KSTP2239.DLL");
  EXPECT_EQ(end.status_code, "00000");
  EXPECT_EQ(end.target_path, test::padded("PGMS\\KST\\KSTP2239.DLL", 40));

  const Answer other = ask_registry('i', "KSTP2239", "00000");
  EXPECT_EQ(other.status_code, "00802");
  EXPECT_EQ(other.target_path, test::padded("", 40));
  EXPECT_TRUE(
      utility::notice_text(test::digits<5>(outside::Uttaskrg::unknown_function)).has_value());
}

// The time of a record is now, in UTC, to the microsecond, written so that
// the order of the texts is the order of the times.
TEST(TaskRecord, TimeIsNowInUtcToTheMicrosecond) {
  using std::chrono::system_clock;
  const auto before = std::chrono::floor<std::chrono::seconds>(system_clock::now());
  const std::string first = utility::record_time();
  const auto after = system_clock::now();
  ASSERT_EQ(first.size(), 26u) << first;
  std::tm parts{};
  std::istringstream(first) >> std::get_time(&parts, "%Y-%m-%d %H:%M:%S");
  const auto written = system_clock::from_time_t(timegm(&parts));
  EXPECT_LE(before, written) << first;
  EXPECT_LE(written, after) << first;
  EXPECT_EQ(first[19], '.');
  EXPECT_TRUE(std::ranges::all_of(first.substr(20), [](char c) { return c >= '0' && c <= '9'; }))
      << first;
  // Two records within one microsecond have the same time: the next that
  // differs comes after it.
  std::string later;
  do later = utility::record_time();
  while (later == first);
  EXPECT_LT(first, later);
}

}  // namespace
