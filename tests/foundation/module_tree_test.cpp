// The module files as the build leaves them: one exported symbol each, and
// a production tree that runs from wherever it is copied.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "elf_symbols.h"
#include "modcall/module_call.h"
#include "modcall/outside/lstp0870.h"
#include "module_files.h"
#include "tests/support/catalogue_args.h"

namespace {

namespace fs = std::filesystem;

// The run-time and the screen service are shared libraries beside the
// modules, named lib*.so; a module is named by its identifier.
bool is_module_file(const fs::directory_entry& e) {
  return e.is_regular_file() && e.path().extension() == ".so" &&
         !e.path().filename().string().starts_with("lib");
}

std::vector<fs::path> module_files(const fs::path& tree) {
  std::vector<fs::path> files;
  if (!fs::exists(tree)) return files;
  for (const auto& e : fs::recursive_directory_iterator(tree))
    if (is_module_file(e)) files.push_back(e.path());
  return files;
}

TEST(ModuleFiles, EachExportsItsEntryAndNothingElse) {
  const fs::path trees[] = {APP_MODULE_TREE,          APP_TEST_MODULE_TREE,
                            foundation::test_tree,    foundation::later_tree,
                            foundation::outside_tree, fs::path(APP_BINARY_DIR) / "bench-modules"};
  std::size_t checked = 0;
  for (const auto& tree : trees) {
    for (const auto& file : module_files(tree)) {
      const auto symbols = foundation::defined_dynamic_symbols(file.string());
      ASSERT_TRUE(symbols.has_value()) << file;
      EXPECT_EQ(*symbols, std::vector<std::string>{file.stem().string()}) << file;
      ++checked;
    }
  }
  // The catalogue and this folder's modules at least.
  EXPECT_GE(checked, 8u);
}

std::string mapped_files() {
  std::ifstream maps("/proc/self/maps");
  return {std::istreambuf_iterator<char>(maps), {}};
}

// Every module of the production tree leaves the process when it is
// unloaded, whichever compiler built it: loading one binds no symbol that
// would keep its file loaded. (The run-time's unload is this dlclose.)
TEST(ModuleFiles, EveryProductionModuleLeavesTheProcessOnUnload) {
  const auto files = module_files(APP_MODULE_TREE);
  EXPECT_GE(files.size(), 20u);
  for (const auto& file : files) {
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << file << ": " << dlerror();
    ASSERT_TRUE(foundation::loaded(file.string())) << file;
    dlclose(library);
    EXPECT_FALSE(foundation::loaded(file.string())) << file;
    EXPECT_EQ(mapped_files().find(file.string()), std::string::npos) << file;
  }
}

// So that a call through the path field never reaches a module with
// another parameter list; RETVAL and SILENT declare nothing on purpose, as
// a module built elsewhere may not.
TEST(ModuleFiles, EachDeclaresItsParameterCount) {
  const fs::path trees[] = {APP_MODULE_TREE, APP_TEST_MODULE_TREE, foundation::test_tree,
                            foundation::later_tree, fs::path(APP_BINARY_DIR) / "bench-modules"};
  for (const auto& tree : trees) {
    for (const auto& file : module_files(tree)) {
      if (file.stem() != "RETVAL" && file.stem() != "SILENT") {
        EXPECT_TRUE(foundation::declared_parameter_count(file.string())) << file;
      }
    }
  }
  const struct {
    fs::path file;
    std::uint32_t count;
  } known[] = {
      {fs::path(APP_MODULE_TREE) / "PGMS/KST/KSTP2210.so", 3},
      {fs::path(APP_MODULE_TREE) / "PGMS/LST/LSTP0870.so", 14},
      {fs::path(APP_MODULE_TREE) / "PGMS/KST/KSTV2210.so", 19},
      {fs::path(APP_MODULE_TREE) / "PGMS/UTNOTICE.so", 2},
      {fs::path(APP_MODULE_TREE) / "PGMS/KST/KSTP2239.so", 3},
      {fs::path(foundation::test_tree) / "PGMS/TST/COUNTER.so", 2},
  };
  for (const auto& k : known)
    EXPECT_EQ(foundation::declared_parameter_count(k.file), k.count) << k.file;
  EXPECT_EQ(foundation::declared_parameter_count(foundation::test_tree + "/PGMS/TST/RETVAL.so"),
            std::nullopt);
}

struct Dependency {
  std::string name;
  std::string file;  // empty when the loader finds none
};

// The shared objects a file needs and where the loader finds them, as ldd
// reports them ("name => file (address)").
std::vector<Dependency> dependencies(const fs::path& file) {
  std::vector<Dependency> found;
  const std::string command = "ldd '" + file.string() + "' 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return found;
  char buffer[1024];
  while (std::fgets(buffer, sizeof buffer, p)) {
    const std::string_view line = buffer;
    const auto arrow = line.find(" => ");
    if (arrow == std::string_view::npos) continue;
    const auto name = line.substr(0, arrow);
    auto target = line.substr(arrow + 4);
    target = target.substr(0, target.find(" ("));
    const bool missing = target.starts_with("not found");
    found.push_back({std::string(name.substr(name.find_first_not_of(" \t"))),
                     missing ? std::string() : fs::weakly_canonical(std::string(target)).string()});
  }
  pclose(p);
  return found;
}

class RelocatedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(copy_);
    fs::copy(APP_MODULE_TREE, copy_, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  void TearDown() override {
    outside::Lstp0870::unload();
    unsetenv("APP_MODULE_ROOT");
    modcall::set_module_root("");
    fs::remove_all(copy_);
  }

  const fs::path copy_ =
      fs::path(testing::TempDir()) / ("foundation-relocated-" + std::to_string(getpid()));
};

TEST_F(RelocatedTree, FindsEverythingItNeedsInsideTheCopy) {
  const std::string build = fs::weakly_canonical(APP_BINARY_DIR).string();
  const std::string copied_runtime = fs::weakly_canonical(copy_ / "libmodcall.so").string();
  for (const auto& file : module_files(copy_)) {
    for (const auto& d : dependencies(file)) {
      EXPECT_FALSE(d.file.empty()) << file << " needs " << d.name;
      EXPECT_FALSE(d.file.starts_with(build)) << file << " needs " << d.file;
      if (d.name.starts_with("libmodcall.so")) {
        EXPECT_EQ(d.file, copied_runtime) << file;
      }
    }
  }
}

TEST_F(RelocatedTree, LoadsTheCopysModuleWhenTheRootNamesTheCopy) {
  setenv("APP_MODULE_ROOT", copy_.c_str(), 1);
  ASSERT_EQ(modcall::module_root(), copy_.string());

  modcall::CallTableEntry entry{};
  expected::CatalogueArgs args(' ', ' ');
  expected::call_with<outside::Lstp0870>(entry, args);
  EXPECT_EQ(args.program.view(), "KSTP2231");

  Dl_info info{};
  ASSERT_NE(dladdr(entry.handle.entry, &info), 0);
  const std::string copied_file = (copy_ / "PGMS/LST/LSTP0870.so").string();
  EXPECT_EQ(info.dli_fname, copied_file);
  EXPECT_NE(mapped_files().find(copied_file), std::string::npos);
}

}  // namespace
