// Loads the library of each kind of database from beside the data library's
// own file, the first time a location names that kind: a process that never
// reaches the data maps neither SQLite nor the PostgreSQL client.
#include "common/library_beside.h"
#include "platform/data/backends.h"

namespace appdata {
namespace {

// Kept for the life of the process, as the data library itself is.
template <class Entry>
app::Result<Entry> load_entry(const char* file, const char* name, std::string_view kind) {
  const auto entry = modcall::entry_beside(reinterpret_cast<void*>(&open), file, name);
  if (!entry) return app::Failure{std::string(kind) + " cannot be used: " + entry.error()};
  return reinterpret_cast<Entry>(*entry);
}

}  // namespace

app::Result<std::unique_ptr<Database>> open_sqlite(std::string_view path, Access access) {
  static const auto entry = load_entry<decltype(&appdata_open_sqlite)>(
      APP_SQLITE_LIBRARY, "appdata_open_sqlite", "SQLite");
  if (!entry) return app::Failure{entry.error()};
  app::Result<std::unique_ptr<Database>> opened = app::Failure{""};
  (*entry)(path.data(), path.size(), access, &opened);
  return opened;
}

app::Result<std::unique_ptr<Database>> open_postgres(std::string_view uri) {
  static const auto entry = load_entry<decltype(&appdata_connect_postgres)>(
      APP_POSTGRES_LIBRARY, "appdata_connect_postgres", "PostgreSQL");
  if (!entry) return app::Failure{entry.error()};
  app::Result<std::unique_ptr<Database>> opened = app::Failure{""};
  (*entry)(uri.data(), uri.size(), &opened);
  return opened;
}

}  // namespace appdata
