// Loads the terminal library from beside the screen service's own file, the
// way the dynamic loader finds a library through $ORIGIN: the file the
// service was loaded from names the folder, never the environment.
#include <dlfcn.h>

#include <string>

#include "platform/screen/terminal_library.h"

namespace appscreen {
namespace {

using Entry = decltype(&appscreen_start_terminal);

// The library's file, beside the one that holds this function: a path
// with its folder, so that the library path is never searched.
app::Result<std::string> terminal_library_path() {
  Dl_info self{};
  const bool found = dladdr(reinterpret_cast<void*>(&start_terminal_from_library), &self) != 0 &&
                     self.dli_fname != nullptr;
  const std::string file = found ? self.dli_fname : "";
  const auto slash = file.find_last_of('/');
  if (slash == std::string::npos)
    return app::Failure{"the screen service cannot find its own file"};
  return file.substr(0, slash + 1) + APP_TERMINAL_LIBRARY;
}

// Whatever ends the process gives the terminal back through this library,
// so it is never unloaded.
app::Result<Entry> load_entry() {
  const auto path = terminal_library_path();
  if (!path) return app::Failure{path.error()};
  const auto loader_said = [] {
    return app::Failure{std::string("the terminal cannot be used: ") + dlerror()};
  };
  void* library = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) return loader_said();
  void* entry = dlsym(library, terminal_entry_name);
  if (entry == nullptr) return loader_said();
  return reinterpret_cast<Entry>(entry);
}

}  // namespace

StartedTerminal start_terminal_from_library() {
  static const app::Result<Entry> entry = load_entry();
  if (!entry) return app::Failure{entry.error()};
  StartedTerminal started = app::Failure{""};
  (*entry)(&started);
  return started;
}

}  // namespace appscreen
