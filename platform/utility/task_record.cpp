#include "platform/utility/task_record.h"

#include <chrono>
#include <span>

#include "common/library_beside.h"
#include "modcall/module_call.h"
#include "modcall/outside/uttaskrg.h"
#include "platform/data/database.h"
#include "platform/data/record.h"

namespace utility {
namespace {

using KeepRecord = decltype(&appdata_keep_record);

// The data library's record entry, found the first time it is needed (the
// library then stays for the process); a plain pointer, so that the module
// needs no guard or exit handler for it. The modules cannot do without it
// once a database is chosen: an install that lacks it ends the process, as
// a module that could not be loaded would.
KeepRecord keep_record = nullptr;

KeepRecord keep_record_entry() {
  if (keep_record == nullptr) {
    const auto entry = modcall::entry_beside_runtime(APP_DATA_LIBRARY, "appdata_keep_record");
    if (!entry)
      modcall::fatal_end("the registry's record: the data library cannot be loaded: " +
                         entry.error());
    keep_record = reinterpret_cast<KeepRecord>(*entry);
  }
  return keep_record;
}

// A statement of the record, on the process's connection, unless that
// cannot be written: then a line of the trace says that no record is kept,
// once, as the database stays what it is for the whole run. The sample
// cadastro is only read, which needs no connection to know: a window that
// reaches no data never opens it, nor loads the data library.
void write_record(std::string_view sql, std::span<const std::string> values) {
  if (!appdata::chosen()) {
    modcall::detail::trace_once("data keeps no record: the sample cadastro is only read\n");
    return;
  }
  keep_record_entry()(sql.data(), sql.size(), values.data(), values.size());
}

}  // namespace

std::string record_time() {
  // To the microsecond, so that the rows of one window come out of the
  // record in the order they were written.
  const auto now = std::chrono::floor<std::chrono::microseconds>(std::chrono::system_clock::now());
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss time{now - day};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d.%06d",
                static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return text;
}

void record_task(const app::Chars<1>& function, const app::Chars<8>& caller,
                 const app::Chars<8>& target, const app::Chars<15>& terminal,
                 const app::CtxWord& session, const app::StatusCode& answered) {
  using outside::Uttaskrg;
  if (!function.equals(Uttaskrg::before_launch) && !function.equals(Uttaskrg::at_end)) return;
  const std::string values[] = {record_time(),
                                appdata::param(function),
                                appdata::param(terminal),
                                std::to_string(session.get()),
                                appdata::param(caller),
                                appdata::param(target),
                                std::string(answered.view())};
  write_record(
      "INSERT INTO registro_tarefas (momento, funcao, terminal, sessao, chamador, alvo, "
      "resultado) VALUES (?, ?, ?, ?, ?, ?, ?)",
      values);
}

void close_terminal(const app::Chars<15>& terminal, const app::Chars<15>& operator_id) {
  const std::string values[] = {record_time(), appdata::param(operator_id),
                                appdata::param(terminal)};
  write_record(
      "UPDATE registro_tarefas SET encerrado = ?, operador = ? "
      "WHERE terminal = ? AND encerrado IS NULL",
      values);
}

}  // namespace utility
