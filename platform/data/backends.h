// The kinds of database the library speaks to.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/data/database.h"

namespace appdata {

// An SQLite file; a missing one is created only when asked. Loading SQLite
// costs a process 2.3 M instructions (1,600 symbols bound at once), more
// than a third of a start that never reaches the data, so it lives in a
// library of its own beside this one, loaded the first time a module does.
app::Result<std::unique_ptr<Database>> open_sqlite(std::string_view path, Access access);

// That library's side: the file itself.
app::Result<std::unique_ptr<Database>> open_sqlite_file(std::string_view path, Access access);

// A PostgreSQL server, by its connection URI. libpq and the libraries it
// brings (TLS, Kerberos, LDAP) cost every process that maps them dearly at
// start and in memory, so they live in a library of their own beside this
// one, loaded the first time a URI names a server.
app::Result<std::unique_ptr<Database>> open_postgres(std::string_view uri);

// That library's side: the connection itself.
app::Result<std::unique_ptr<Database>> connect_postgres(std::string_view uri);

}  // namespace appdata

// The entries of those two libraries, found by name once they are loaded.
extern "C" void appdata_open_sqlite(const char* path, std::size_t size, appdata::Access access,
                                    app::Result<std::unique_ptr<appdata::Database>>* out);
extern "C" void appdata_connect_postgres(const char* uri, std::size_t size,
                                         app::Result<std::unique_ptr<appdata::Database>>* out);
