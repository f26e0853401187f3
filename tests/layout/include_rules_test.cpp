// The direction of dependencies, read from include_rules.txt at the top of
// the tree: every #include "..." of every source is an edge that the table
// must allow.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The top folders whose code the table governs.
const std::vector<std::string> top_folders = {"common",   "outside", "catalogue", "frontend",
                                              "platform", "host",    "tests",     "bench"};

using Rules = std::map<std::string, std::vector<std::string>>;

// `folder: allowed...` lines; '#' starts a comment.
Rules parse_rules(std::istream& in) {
  Rules rules;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::istringstream words(line.substr(colon + 1));
    std::istringstream folder(line.substr(0, colon));
    std::string name;
    folder >> name;
    auto& allowed = rules[name];
    allowed.push_back(name);
    for (std::string word; words >> word;) allowed.push_back(word);
  }
  return rules;
}

bool inside(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

// The rule of the longest folder that holds `file`; nullptr when none does.
const Rules::value_type* rule_for(const Rules& rules, const std::string& file) {
  const Rules::value_type* best = nullptr;
  for (const auto& entry : rules)
    if (inside(file, entry.first) && (!best || entry.first.size() > best->first.size()))
      best = &entry;
  return best;
}

// The installed headers are included by their installed names; where each
// name stands in the tree, the most specific first.
const std::pair<std::string_view, std::string_view> installed_names[] = {
    {"modcall/outside/", "outside/include/modcall/outside/"},
    {"modcall/appscreen/", "platform/screen/include/modcall/appscreen/"},
    {"modcall/", "common/include/modcall/"},
};

std::string tree_path(const std::string& target) {
  for (const auto& [name, place] : installed_names)
    if (target.starts_with(name)) return std::string(place) + target.substr(name.size());
  return target;
}

// Why `file` may not include `included`; empty when it may.
std::string refusal(const Rules& rules, const std::string& file, const std::string& included) {
  const std::string target = tree_path(included);
  const std::string first = target.substr(0, target.find('/'));
  if (std::ranges::find(top_folders, first) == top_folders.end()) return {};  // local
  const auto* rule = rule_for(rules, file);
  if (rule == nullptr) return "no rule in include_rules.txt covers " + file;
  const bool allowed = std::ranges::any_of(
      rule->second, [&](const std::string& folder) { return inside(target, folder); });
  if (allowed) return {};
  return file + " includes \"" + included + "\", which the rule for " + rule->first +
         "/ does not allow";
}

std::vector<std::string> includes_of(const fs::path& file) {
  std::vector<std::string> targets;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    const auto at = line.find("#include \"");
    if (at != 0) continue;
    const auto start = at + 10;
    const auto end = line.find('"', start);
    if (end != std::string::npos) targets.push_back(line.substr(start, end - start));
  }
  return targets;
}

Rules rules_of_the_tree() {
  std::ifstream in(fs::path(SOURCE_DIR) / "include_rules.txt");
  EXPECT_TRUE(in) << "include_rules.txt is missing";
  return parse_rules(in);
}

TEST(IncludeRules, EveryIncludeOfTheTreeIsAllowed) {
  const Rules rules = rules_of_the_tree();
  std::size_t files = 0;
  for (const std::string& top : top_folders) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(SOURCE_DIR) / top)) {
      const auto ext = entry.path().extension();
      if (ext != ".h" && ext != ".cpp") continue;
      ++files;
      const std::string file = fs::relative(entry.path(), SOURCE_DIR).generic_string();
      for (const std::string& target : includes_of(entry.path())) {
        const std::string why = refusal(rules, file, target);
        EXPECT_TRUE(why.empty()) << why;
      }
    }
  }
  EXPECT_GT(files, 0u) << "no sources found under " << SOURCE_DIR;
}

// The checker itself, on a small table: the edges it must refuse.
TEST(IncludeRules, RefusesAnEdgeAgainstTheDirection) {
  std::istringstream table(
      "common: common\noutside: common\nfrontend: common outside\n"
      "platform/scrrun: common outside platform/screen\n");
  const Rules rules = parse_rules(table);
  struct Case {
    const char* file;
    const char* target;
    bool allowed;
  };
  const Case cases[] = {
      {"frontend/launch.cpp", "modcall/outside/launched.h", true},
      {"frontend/launch.cpp", "frontend/kstp2210.h", true},
      {"frontend/launch.cpp", "catalogue/lstp0870.h", false},
      {"outside/include/modcall/outside/scrrun.h", "frontend/screen_data.h", false},
      {"common/include/modcall/field.h", "modcall/outside/lstp0870.h", false},
      {"platform/scrrun/window.cpp", "modcall/appscreen/screen.h", true},
      {"platform/scrrun/window.cpp", "platform/kst/pages.h", false},
      {"outside/include/modcall/outside/kstv2210.h", "modcall/field.h", true},
      {"common/include/modcall/field.h", "modcall/appscreen/screen.h", false},
      {"platform/scrrun/window.cpp", "harness/standin.h", true},
      {"host/main.cpp", "modcall/field.h", false},  // no rule for host/
      {"frontend/x.cpp", "outsider/y.h", true},     // no folder of the project
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal(rules, c.file, c.target).empty(), c.allowed) << c.file << " -> " << c.target;
}

}  // namespace
