// What the tests know about module files: where the trees are, and whether
// a file is really loaded in this process.
#pragma once

#include <dlfcn.h>

#include <string>

namespace foundation {

inline const std::string test_tree = FOUNDATION_MODULE_TREE;
// A second root: BARE again, and PGMS/TST/LATER.so, which only it has.
inline const std::string later_tree = FOUNDATION_LATER_TREE;
inline const std::string outside_tree = FOUNDATION_OUTSIDE_TREE;

// Asks the dynamic loader itself; dlclose's answer says nothing about this.
inline bool loaded(const std::string& file) {
  void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

}  // namespace foundation
