// Loads the PostgreSQL library from beside the data library's own file.
#include "common/library_beside.h"
#include "platform/data/backends.h"

namespace appdata {
namespace {

using Entry = decltype(&appdata_connect_postgres);

// Kept for the life of the process, as the data library itself is.
app::Result<Entry> load_entry() {
  const auto entry = modcall::entry_beside(reinterpret_cast<void*>(&open_postgres),
                                           APP_POSTGRES_LIBRARY, "appdata_connect_postgres");
  if (!entry) return app::Failure{"PostgreSQL cannot be used: " + entry.error()};
  return reinterpret_cast<Entry>(*entry);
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
