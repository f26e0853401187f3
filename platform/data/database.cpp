#include "platform/data/database.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "modcall/module_call.h"
#include "platform/data/backends.h"
#include "schema_sql.h"

namespace appdata {
namespace {

constexpr std::string_view tree_file = "DATA/KST/cadastro.db";

bool is_postgres_uri(std::string_view where) {
  return where.starts_with("postgresql://") || where.starts_with("postgres://");
}

// Where a connection left open at the end of the process stays, found
// still (by a leak checker too).
Database* left_open = nullptr;

// The one connection of the process, closed at its end unless it may be
// left open.
struct Shared {
  std::unique_ptr<Database> open_one;
  ~Shared() {
    if (open_one && open_one->left_at_exit()) left_open = open_one.release();
  }
};

std::unique_ptr<Database>& connection() {
  static Shared shared;
  return shared.open_one;
}

template <class Out>
app::Result<Out> dropping_on_failure(app::Result<Out> outcome) {
  if (!outcome) {
    report(outcome.error());
    close_shared();
  }
  return outcome;
}

}  // namespace

app::Result<> Database::execute(std::string_view sql, std::span<const std::string> params) {
  auto rows = query(sql, params);
  if (!rows) return app::Failure{rows.error()};
  return {};
}

std::string location() {
  return chosen() ? std::getenv("APP_DATABASE") : modcall::file_under_roots(tree_file);
}

app::Result<std::unique_ptr<Database>> open(std::string_view where, Access access) {
  if (is_postgres_uri(where)) return open_postgres(where);
  return open_sqlite(where, access);
}

app::Result<Database*> shared() {
  auto& open_one = connection();
  if (!open_one) {
    auto opened = open(location(), chosen() ? Access::read_write : Access::read_only);
    if (!opened) {
      report(opened.error());
      return app::Failure{opened.error()};
    }
    open_one = std::move(*opened);
    trace("data opened " + open_one->describe() + "\n");
  }
  return open_one.get();
}

void close_shared() noexcept { connection().reset(); }

app::Result<Rows> query(std::string_view sql, std::span<const std::string> params) {
  const auto db = shared();
  if (!db) return app::Failure{db.error()};
  return dropping_on_failure((*db)->query(sql, params));
}

app::Result<> execute(std::string_view sql, std::span<const std::string> params) {
  const auto db = shared();
  if (!db) return app::Failure{db.error()};
  return dropping_on_failure((*db)->execute(sql, params));
}

// On a terminal the window owns the screen, and a line written in the
// middle of it would garble it: the reasons wait, each once, until the
// process ends, by when the window has given the terminal back.
constexpr std::size_t most_held = 50;

std::vector<std::string>& held() {
  static std::vector<std::string> lines;
  return lines;
}

void say_held() {
  for (const std::string& line : held()) std::fputs(line.c_str(), stderr);
}

void report(std::string_view reason) {
  std::string line = "appdata: the data cannot be reached: ";
  line += reason;
  line += '\n';
  trace(line);
  if (isatty(STDERR_FILENO) == 0) {
    std::fputs(line.c_str(), stderr);
    return;
  }
  auto& lines = held();
  if (lines.empty()) std::atexit(say_held);
  if (lines.size() < most_held && std::ranges::find(lines, line) == lines.end())
    lines.push_back(std::move(line));
}

void trace(std::string_view line) {
  if (modcall::detail::trace_on) modcall::detail::trace_call(line, false, nullptr, 0, 0);
}

std::string_view schema() { return schema_sql; }

app::Result<> fill(std::string_view utf8, char* bytes, std::size_t width) {
  // Most values are ASCII, the same bytes in both: only the others are
  // converted.
  const bool ascii = cp1252::is_ascii(utf8);
  const auto converted = ascii ? std::nullopt : cp1252::from_utf8(utf8);
  if (!ascii && !converted) return app::Failure{"texto fora do Windows-1252 ou UTF-8 inválido"};
  const std::string_view text = ascii ? utf8 : *converted;
  if (text.size() > width) return app::Failure{"texto longo demais para o campo"};
  std::fill(bytes, bytes + width, ' ');
  std::ranges::copy(text, bytes);
  return {};
}

}  // namespace appdata
