// The application's data: one connection per process, shared by every module
// that reads or writes the cadastro, opened at its first use and kept for as
// long as the process runs, across the loads and unloads of those modules.
// This library is pinned in the process (it is linked with -z nodelete), so
// that unloading the module that brought it in closes nothing.
//
// APP_DATABASE chooses the database: a PostgreSQL connection URI
// ("postgresql://..." or "postgres://...") or the path of an SQLite file;
// without it, the sample cadastro DATA/KST/cadastro.db in the first module
// root that has it, which is only read: it is part of the installed tree.
//
// Every value reaches SQL as a bound parameter, written "?" in the text, and
// comes back as UTF-8 text; a NULL comes back empty. Fields of the modules
// are Windows-1252 and go through param() and fill() below, the only place
// where the two meet.
#pragma once

#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modcall/cp1252.h"
#include "modcall/field.h"
#include "modcall/result.h"

namespace appdata {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// One open database.
class Database {
 public:
  virtual ~Database() = default;
  // The rows a statement gives, or why it could not be run.
  virtual app::Result<Rows> query(std::string_view sql, std::span<const std::string> params) = 0;
  // Several statements without parameters, such as the schema.
  virtual app::Result<> run_script(std::string_view sql) = 0;
  // The columns of one of the cadastro's tables (`tables` below), in order.
  virtual app::Result<std::vector<std::string>> columns(std::string_view table) = 0;
  // What the database is, for people: "SQLite /x/cadastro.db".
  [[nodiscard]] virtual std::string describe() const = 0;
  // True when nothing can be written to it.
  [[nodiscard]] virtual bool read_only() const = 0;
  // True when the end of the process may leave it open: what it holds goes
  // with the process, and no one else waits to be told it is closed.
  [[nodiscard]] virtual bool left_at_exit() const { return false; }

  app::Result<> execute(std::string_view sql, std::span<const std::string> params = {});
};

// The tables a company loads, in an order that meets every reference; the
// record of the registry (registro_tarefas) is written by the modules.
inline constexpr std::string_view tables[] = {
    "produtos",           "clientes",          "filiais",     "numeros_serie",    "chamadas",
    "contratos_garantia", "arquivos_externos", "observacoes", "historico_status", "rastreabilidade",
};
inline constexpr std::string_view task_record = "registro_tarefas";

// Where the process's database is: APP_DATABASE, or the file in the tree.
[[nodiscard]] std::string location();
// True when APP_DATABASE names it, false for the sample cadastro. Inline,
// so that a module can tell without loading this library.
[[nodiscard]] inline bool chosen() {
  const char* given = std::getenv("APP_DATABASE");
  return given != nullptr && *given != '\0';
}

enum class Access { read_write, create, read_only };

// Opens a database by its location: a PostgreSQL URI or an SQLite file,
// which must exist unless it is to be created.
[[nodiscard]] app::Result<std::unique_ptr<Database>> open(std::string_view where,
                                                          Access access = Access::read_write);

// The process's connection, opened at the first call, or why it cannot be.
// After a failure the connection is dropped (close_shared), and the next
// call opens it again, so that the modules work again once the database is
// back.
[[nodiscard]] app::Result<Database*> shared();
void close_shared() noexcept;

// A statement on the shared connection; a failure drops the connection and
// is reported (report()) before it is handed back.
app::Result<Rows> query(std::string_view sql, std::span<const std::string> params);
app::Result<> execute(std::string_view sql, std::span<const std::string> params);

// Why the data cannot be reached, in the call trace and on standard error;
// when that is a terminal, which the window may be drawing on, each reason
// once at the end of the process.
void report(std::string_view reason);
// A line of the call trace, for what only developers need to know.
void trace(std::string_view line);

// The schema of the cadastro (schema.sql).
[[nodiscard]] std::string_view schema();

// A field as a parameter: its Windows-1252 bytes in UTF-8, trailing spaces
// dropped. Inline, as chosen() is.
[[nodiscard]] inline std::string param(std::string_view field_bytes) {
  return cp1252::to_utf8(app::without_trailing_spaces(field_bytes));
}
template <std::size_t N>
[[nodiscard]] std::string param(const app::Chars<N>& field) {
  return param(field.view());
}

// A value into a field, in Windows-1252: fails, saying which (for people, in
// Portuguese), when a character has no place there or the value is longer
// than the field.
[[nodiscard]] app::Result<> fill(std::string_view utf8, char* bytes, std::size_t width);
template <std::size_t N>
[[nodiscard]] app::Result<> fill(std::string_view utf8, app::Chars<N>& field) {
  return fill(utf8, field.bytes, N);
}

}  // namespace appdata
