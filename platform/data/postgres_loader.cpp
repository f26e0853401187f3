// Loads the PostgreSQL library from beside the data library's own file, the
// way the dynamic loader finds a library through $ORIGIN: the file the data
// library was loaded from names the folder, never the environment.
#include <dlfcn.h>

#include <string>

#include "platform/data/backends.h"

namespace appdata {
namespace {

using Entry = decltype(&appdata_connect_postgres);

app::Result<std::string> postgres_library_path() {
  Dl_info self{};
  const bool found =
      dladdr(reinterpret_cast<void*>(&open_postgres), &self) != 0 && self.dli_fname != nullptr;
  const std::string file = found ? self.dli_fname : "";
  const auto slash = file.find_last_of('/');
  if (slash == std::string::npos)
    return app::Failure{"PostgreSQL: the data library cannot find its own file"};
  return file.substr(0, slash + 1) + APP_POSTGRES_LIBRARY;
}

// Kept for the life of the process, as the data library itself is.
app::Result<Entry> load_entry() {
  const auto path = postgres_library_path();
  if (!path) return app::Failure{path.error()};
  const auto loader_said = [] {
    return app::Failure{std::string("PostgreSQL cannot be used: ") + dlerror()};
  };
  void* library = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) return loader_said();
  void* entry = dlsym(library, "appdata_connect_postgres");
  if (entry == nullptr) return loader_said();
  return reinterpret_cast<Entry>(entry);
}

}  // namespace

app::Result<std::unique_ptr<Database>> open_postgres(std::string_view uri) {
  static const app::Result<Entry> entry = load_entry();
  if (!entry) return app::Failure{entry.error()};
  app::Result<std::unique_ptr<Database>> opened = app::Failure{""};
  (*entry)(uri.data(), uri.size(), &opened);
  return opened;
}

}  // namespace appdata
