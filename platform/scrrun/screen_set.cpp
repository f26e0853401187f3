// What every user of a read set asks of it, whichever way it was read.
#include "platform/scrrun/screen_set.h"

#include <algorithm>

#include "modcall/module_call.h"

namespace scrrun {
namespace {

constexpr std::string_view set_ending = ".toml";

}  // namespace

std::optional<std::string> screen_set_file(std::string_view set_name) {
  return modcall::file_for(set_name, set_ending);
}

const Key& ending_key(const ScreenSet& set) {
  return *std::ranges::find_if(set.keys, [](const Key& k) { return k.ends; });
}

const Key* key_numbered(const ScreenSet& set, int number) {
  const auto it = std::ranges::find_if(set.keys, [&](const Key& k) { return k.number == number; });
  return it == set.keys.end() ? nullptr : &*it;
}

const Key* escape_key(const ScreenSet& set) {
  const auto it = std::ranges::find_if(set.keys, [](const Key& k) { return k.escape; });
  return it == set.keys.end() ? nullptr : &*it;
}

}  // namespace scrrun
