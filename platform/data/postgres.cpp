// A PostgreSQL server through libpq. Statements are written with "?" for
// every parameter, as for SQLite; here they become $1, $2, ...
#include <libpq-fe.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/data/backends.h"

namespace appdata {
namespace {

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// "?" outside quoted text and identifiers numbered in order.
std::string numbered(std::string_view sql) {
  std::string out;
  // Numbers start at 1, as PostgreSQL counts its parameters: "a = ? AND b = '?' AND c = ?" becomes
  // "a = $1 AND b = '?' AND c = $2".
  int next = 1;
  char quote = 0;
  for (const char c : sql) {
    if (quote != 0) {
      // A doubled quote inside a literal closes it here and reopens it at the next character, so
      // the text after it still counts as quoted.
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '?') {
      out += '$' + std::to_string(next++);
      continue;
    }
    out += c;
  }
  return out;
}

// The first line of libpq's message: the rest repeats it or points into the text.
std::string first_line(const char* message) {
  std::string text = message != nullptr ? message : "";
  if (const auto end = text.find('\n'); end != std::string::npos) text.resize(end);
  return text;
}

// Owns one libpq connection from construction to destruction and turns each result into strings or
// a failure that carries the server's own reason.
class Postgres final : public Database {
 public:
  explicit Postgres(PGconn* conn) : conn_(conn) {}
  ~Postgres() override { PQfinish(conn_); }
  // A copy would finish the same connection twice.
  Postgres(const Postgres&) = delete;
  Postgres& operator=(const Postgres&) = delete;

  app::Result<Rows> query(std::string_view sql, std::span<const std::string> params) override {
    std::vector<const char*> values;
    values.reserve(params.size());
    // Only pointers are gathered, so the strings in params must stay unchanged until the statement
    // has run. An empty string goes as empty text, not as NULL.
    for (const std::string& p : params) values.push_back(p.c_str());
    // Without types the server infers each parameter's own; without lengths or formats each value
    // is text up to its zero byte. The last 0 asks for text results.
    const Result result(PQexecParams(conn_, numbered(sql).c_str(), static_cast<int>(values.size()),
                                     nullptr, values.data(), nullptr, nullptr, 0),
                        &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    // A statement that gives no rows ends in PGRES_COMMAND_OK and yields empty Rows. A null result
    // counts as a fatal error, so it also lands in failure().
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) return failure(result.get());
    Rows rows(static_cast<std::size_t>(PQntuples(result.get())));
    const int columns = PQnfields(result.get());
    // libpq gives a NULL as an empty value of length 0, so it becomes an empty string.
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (int c = 0; c < columns; ++c)
        rows[r].emplace_back(
            PQgetvalue(result.get(), static_cast<int>(r), c),
            static_cast<std::size_t>(PQgetlength(result.get(), static_cast<int>(r), c)));
    return rows;
  }

  app::Result<> run_script(std::string_view sql) override {
    // PQexec, unlike PQexecParams, takes several statements in one text. It stops at the first
    // that fails, and the status is that of the last one run.
    const Result result(PQexec(conn_, std::string(sql).c_str()), &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) return failure(result.get());
    return {};
  }

  app::Result<std::vector<std::string>> columns(std::string_view table) override {
    // LIMIT 0 brings the column descriptions without any row. A table name cannot be a bound
    // parameter, so it is put into the text as a quoted identifier.
    const Result result(
        PQexec(conn_, ("SELECT * FROM \"" + std::string(table) + "\" LIMIT 0").c_str()), &PQclear);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) return failure(result.get());
    const int count = PQnfields(result.get());
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int c = 0; c < count; ++c) names.emplace_back(PQfname(result.get(), c));
    return names;
  }

  [[nodiscard]] bool read_only() const override { return false; }

  [[nodiscard]] std::string describe() const override {
    return std::string("PostgreSQL ") + PQdb(conn_) + " on " +
           (PQhost(conn_) != nullptr ? PQhost(conn_) : "?");
  }

  app::Failure failure(const PGresult* result) const {
    const char* message = result != nullptr ? PQresultErrorMessage(result) : nullptr;
    // With no result, or one without a message, the reason is on the connection.
    if (message == nullptr || *message == '\0') message = PQerrorMessage(conn_);
    return app::Failure{describe() + ": " + first_line(message)};
  }

 private:
  PGconn* conn_;
};

}  // namespace

app::Result<std::unique_ptr<Database>> connect_postgres(std::string_view uri) {
  PGconn* conn = PQconnectdb(std::string(uri).c_str());
  if (conn == nullptr) return app::Failure{"PostgreSQL: out of memory"};
  if (PQstatus(conn) != CONNECTION_OK) {
    // The URI may hold a password: only libpq's reason is given.
    std::string reason = "PostgreSQL: " + first_line(PQerrorMessage(conn));
    // A failed connection must be finished too, and only after its message has been copied, since
    // the message belongs to it.
    PQfinish(conn);
    return app::Failure{reason};
  }
  // The library's text is UTF-8, whatever the server's default; and quiet
  // about CREATE ... IF NOT EXISTS on a schema that is there.
  PQsetClientEncoding(conn, "UTF8");
  PQclear(PQexec(conn, "SET client_min_messages = warning"));
  return std::unique_ptr<Database>(std::make_unique<Postgres>(conn));
}

}  // namespace appdata

// The size travels with the text, which therefore needs no ending zero; the outcome replaces
// whatever *out held.
void appdata_connect_postgres(const char* uri, std::size_t size,
                              app::Result<std::unique_ptr<appdata::Database>>* out) {
  *out = appdata::connect_postgres(std::string_view(uri, size));
}
