// The query window's screen set, as the build lays it out beside the
// modules, for the tests that drive its dialogue and look directly.
#pragma once

#include <stdexcept>

#include "platform/scrrun/screen_set.h"

namespace dialogue_test {

inline const scrrun::ScreenSet& query_window() {
  static const auto set = scrrun::load_screen_set(APP_MODULE_TREE "/PGMS/KST/KSTP2210.toml");
  if (!set) throw std::runtime_error(set.error());
  return *set;
}

}  // namespace dialogue_test
