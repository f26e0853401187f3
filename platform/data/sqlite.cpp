// The embedded default: an SQLite file, its statements prepared once and
// kept for as long as the connection lasts.
#include <sqlite3.h>

#include <map>
#include <string>

#include "platform/data/backends.h"

namespace appdata {
namespace {

// How long a statement waits for another process's lock before it gives up.
constexpr int lock_wait_ms = 250;

class Sqlite final : public Database {
 public:
  Sqlite(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  ~Sqlite() override {
    for (auto& [sql, statement] : prepared_) sqlite3_finalize(statement);
    sqlite3_close(db_);
  }
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;

  app::Result<Rows> query(std::string_view sql, std::span<const std::string> params) override {
    sqlite3_stmt* statement = prepared(sql);
    if (statement == nullptr) return failure();
    for (std::size_t i = 0; i < params.size(); ++i)
      sqlite3_bind_text(statement, static_cast<int>(i + 1), params[i].data(),
                        static_cast<int>(params[i].size()), SQLITE_STATIC);
    Rows rows;
    const int columns = sqlite3_column_count(statement);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      Row& row = rows.emplace_back();
      row.reserve(static_cast<std::size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
        row.emplace_back(text == nullptr ? "" : text,
                         static_cast<std::size_t>(sqlite3_column_bytes(statement, c)));
      }
    }
    const bool done = step == SQLITE_DONE;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (!done) return failure();
    return rows;
  }

  app::Result<> run_script(std::string_view sql) override {
    char* message = nullptr;
    if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &message) == SQLITE_OK)
      return {};
    std::string reason = describe() + ": " + (message != nullptr ? message : "error");
    sqlite3_free(message);
    return app::Failure{reason};
  }

  app::Result<std::vector<std::string>> columns(std::string_view table) override {
    sqlite3_stmt* statement = prepared("SELECT * FROM \"" + std::string(table) + "\"");
    if (statement == nullptr) return failure();
    const int count = sqlite3_column_count(statement);
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) names.emplace_back(sqlite3_column_name(statement, c));
    return names;
  }

  [[nodiscard]] std::string describe() const override { return "SQLite " + path_; }
  [[nodiscard]] bool read_only() const override { return sqlite3_db_readonly(db_, "main") == 1; }
  // Between statements no transaction is open, and the file's locks go
  // with the process; the statements kept and the schema read are memory
  // that the process gives back whole. Finalizing and closing them one by
  // one cost a window 0.05 M instructions at its end, 0.03 M more after a
  // query. (A file in WAL mode keeps its -wal file until the next
  // connection checkpoints it.)
  [[nodiscard]] bool left_at_exit() const override { return true; }

  app::Failure failure() const { return app::Failure{describe() + ": " + sqlite3_errmsg(db_)}; }

 private:
  sqlite3_stmt* prepared(std::string_view sql) {
    if (const auto it = prepared_.find(sql); it != prepared_.end()) return it->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK)
      return nullptr;
    prepared_.emplace(std::string(sql), statement);
    return statement;
  }

  sqlite3* db_;
  std::string path_;
  std::map<std::string, sqlite3_stmt*, std::less<>> prepared_;
};

}  // namespace

// Set before SQLite's first use in the process; refused after, and then
// left as they are.
//
// SQLite's page cache takes room for 20 pages in one allocation at a
// connection's first read, and writes to all of it (87 kB), where a window
// copies in few pages, if any (the file is read in place). Each page is
// taken as it is needed instead.
//
// SQLite counts every allocation it makes for its memory statistics, under
// a lock of its own, and a window asks for none: the library as built here
// has no lookaside, so preparing a statement is some hundred allocations.
void configure_before_first_use() {
  static const int configured = sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0) |
                                sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)configured;
}

app::Result<std::unique_ptr<Database>> open_sqlite_file(std::string_view path, Access access) {
  configure_before_first_use();
  sqlite3* db = nullptr;
  const std::string file(path);
  const int flags = access == Access::read_only ? SQLITE_OPEN_READONLY
                    : access == Access::create  ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                                : SQLITE_OPEN_READWRITE;
  // A connection, with its kept statements, is used by one thread at a
  // time, so SQLite takes no lock of its own around each of its calls.
  const int opened = sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  auto connection = std::make_unique<Sqlite>(db, file);
  if (opened != SQLITE_OK) return connection->failure();
  sqlite3_busy_timeout(db, lock_wait_ms);
  // A file that is no database, or a damaged one, shows at the first read.
  // The file is read through the connection's cache, never mapped: an error
  // reading a mapped file (one cut short under it) would come as a signal
  // that ends the window, not as the error that the window reports.
  if (auto checked =
          connection->run_script("PRAGMA foreign_keys = ON; SELECT count(*) FROM sqlite_master;");
      !checked)
    return app::Failure{checked.error()};
  return std::unique_ptr<Database>(std::move(connection));
}

}  // namespace appdata

void appdata_open_sqlite(const char* path, std::size_t size, appdata::Access access,
                         app::Result<std::unique_ptr<appdata::Database>>* out) {
  *out = appdata::open_sqlite_file(std::string_view(path, size), access);
}
