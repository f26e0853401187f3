/*
 * Asks dladdr which file holds an address, then opens a neighbour of that file and looks up one
 * symbol.
 */
#include "common/library_beside.h"

#include <dlfcn.h>

#include <string>

namespace modcall {

app::Result<void*> entry_beside(const void* own, const char* file, const char* entry) {
  Dl_info self{};
  const bool found = dladdr(own, &self) != 0 && self.dli_fname != nullptr;
  const std::string path = found ? self.dli_fname : "";
  const auto slash = path.find_last_of('/');
  // A failed dladdr leaves the path empty, so it ends here too.
  if (slash == std::string::npos) return app::Failure{"the loading library's file is not known"};
  // The slash is kept, /a/b/x.so giving /a/b/ plus the name, so dlopen takes a path and does not
  // search.
  const std::string beside = path.substr(0, slash + 1) + file;
  void* library = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) return app::Failure{dlerror()};
  void* found_entry = dlsym(library, entry);
  if (found_entry == nullptr) return app::Failure{dlerror()};
  return found_entry;
}

// Passing its own address makes dladdr report the file this code is linked into.
app::Result<void*> entry_beside_runtime(const char* file, const char* entry) {
  return entry_beside(reinterpret_cast<const void*>(&entry_beside_runtime), file, entry);
}

}  // namespace modcall
