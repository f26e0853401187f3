// The kinds of database the library speaks to.
#pragma once

#include <memory>
#include <string_view>

#include "platform/data/database.h"

namespace appdata {

// An SQLite file; a missing one is created only when asked.
app::Result<std::unique_ptr<Database>> open_sqlite(std::string_view path, Access access);

// A PostgreSQL server, by its connection URI.
app::Result<std::unique_ptr<Database>> open_postgres(std::string_view uri);

}  // namespace appdata
