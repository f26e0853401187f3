// consulta-data: makes and fills the cadastro that the modules read, lists
// the record the registry keeps, and writes the data back out.
//
//   consulta-data init
//   consulta-data import numeros-serie.txt chamadas.csv ...
//   consulta-data export --to DIR
//   consulta-data generate --serials N
//   consulta-data audit
#include <csv.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modcall/cp1252.h"
#include "modcall/version.h"
#include "platform/data/database.h"
#include "platform/data/serial_numbers.h"
#include "platform/data/text_table.h"

namespace {

namespace fs = std::filesystem;
using appdata::Database;
using appdata::Row;

// Exit statuses; README, "consulta-data".
constexpr int failed = 1;       // the database cannot be reached, or the work was refused
constexpr int usage_error = 2;  // a wrong option or value

// The one name for the serial numbers' file: import recognises it and export writes it, so an
// exported directory can be given back to import.
constexpr std::string_view serial_text_file = "numeros-serie.txt";

// CLI11 fills these by reference while it parses. The 0 in serials never reaches generate, whose
// --serials is required and starts at 1.
struct Options {
  std::string database;
  std::vector<std::string> files;
  std::string to;
  std::size_t serials = 0;
};

// A failure of the work, told as "consulta-data: <why>".
struct Refusal {
  // It does not derive from std::exception, so main's handler would not catch it: it must be
  // thrown from inside the second try of parse_and_run, as the commands do.
  std::string why;
};

// ---- values -----------------------------------------------------------

bool date_column(std::string_view column) {
  // Dates are known by column name alone. A date column under a name not matched here would be
  // imported without the calendar check.
  return column == "data" || column.starts_with("data_") || column == "abertura" ||
         column == "encerramento" || column == "inicio" || column == "fim";
}
bool integer_column(std::string_view column) { return column == "tamanho"; }

bool valid_date(std::string_view text) {
  // The length and the two dashes are checked first because sscanf alone would accept short fields
  // such as "2023-1-5".
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  int y = 0;
  unsigned m = 0, d = 0;
  if (std::sscanf(std::string(text).c_str(), "%4d-%2u-%2u", &y, &m, &d) != 3) return false;
  // ok() asks the calendar, not just the ranges: "2024-02-29" passes and "2023-02-29" does not.
  return std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{m},
                                     std::chrono::day{d}}
      .ok();
}

// Why a value cannot go into its column; empty when it can.
std::string value_problem(std::string_view column, std::string_view value) {
  // The encoding is checked for every column. An empty value then passes whatever the column's
  // type, since insert_for turns it into NULL; whether NULL is allowed is left to the database.
  if (!cp1252::from_utf8(value)) return "texto fora do Windows-1252 ou UTF-8 inválido";
  if (value.empty()) return {};
  if (date_column(column) && !valid_date(value)) return "data fora do formato AAAA-MM-DD";
  if (integer_column(column) &&
      !std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; }))
    return "precisa de um número inteiro";
  return {};
}

// INSERT INTO t (a, b) VALUES (?, ?), an empty value stored as NULL. The
// names come from the database's own list of the table's columns.
std::string insert_for(std::string_view table, const std::vector<std::string>& columns) {
  // For the columns data and tamanho this gives "(data, tamanho) VALUES (NULLIF(?, ''),
  // CAST(NULLIF(?, '') AS INTEGER))". NULLIF sits inside the CAST so that an empty text becomes
  // NULL before any conversion. Names are pasted into the SQL and only values are bound, so
  // callers must pass names already known to be columns. The values must come in the same order as
  // the columns.
  std::string names, values;
  for (const std::string& c : columns) {
    if (!names.empty()) {
      names += ", ";
      values += ", ";
    }
    names += c;
    values += integer_column(c) ? "CAST(NULLIF(?, '') AS INTEGER)" : "NULLIF(?, '')";
  }
  return "INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" + values + ")";
}

// ---- the database -----------------------------------------------------

std::unique_ptr<Database> open_database(const Options& o,
                                        appdata::Access access = appdata::Access::read_write) {
  // A --database given on the command line wins over the default location.
  const std::string where = o.database.empty() ? appdata::location() : o.database;
  auto db = appdata::open(where, access);
  if (!db) throw Refusal{db.error()};
  return std::move(*db);
}

// Turns a failed result into a Refusal, so that it unwinds through in_transaction and undoes the
// work instead of being passed over.
void must(const app::Result<>& done) {
  if (!done) throw Refusal{done.error()};
}

// The work of `body` in one transaction: all of it, or nothing.
template <class Body>
void in_transaction(Database& db, Body&& body) {
  // BEGIN is outside the try because a transaction that never began has nothing to roll back. The
  // catch takes everything, since a Refusal is not a std::exception. The result of ROLLBACK is
  // dropped so that the first failure is the one reported.
  must(db.run_script("BEGIN"));
  try {
    body();
  } catch (...) {
    (void)db.run_script("ROLLBACK");
    throw;
  }
  must(db.run_script("COMMIT"));
}

// ---- import -----------------------------------------------------------

std::string read_file(const std::string& path) {
  // Binary mode keeps the bytes and line ends as they are in the file, for the parsers to judge.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Refusal{path + ": não foi possível ler o arquivo"};
  return {std::istreambuf_iterator<char>(in), {}};
}

// The position of the table in appdata::tables, or the size of that list when it is not there.
// table_of uses that size as its "unknown" mark, and import sorts by the position.
std::size_t table_rank(std::string_view table) {
  return static_cast<std::size_t>(std::ranges::find(appdata::tables, table) -
                                  std::begin(appdata::tables));
}

// The table a file fills: numeros-serie.txt, or <table>.csv.
std::string table_of(const std::string& path) {
  const fs::path p(path);
  if (p.filename() == serial_text_file) return "numeros_serie";
  std::string stem = p.stem().string();
  // Without this test numeros_serie.csv would pass as a table's CSV, since export and import keep
  // that table in the text format.
  if (stem == "numeros_serie")
    throw Refusal{path + ": os números de série vêm em " + std::string(serial_text_file)};
  // Each known name is added with a blank before it, which is why substr(1) drops the first
  // character of the list.
  if (p.extension() != ".csv" || table_rank(stem) == std::size(appdata::tables)) {
    std::string known;
    for (const std::string_view t : appdata::tables) known += " " + std::string(t) + ".csv";
    throw Refusal{path + ": nem " + std::string(serial_text_file) + " nem tabela do cadastro (" +
                  known.substr(1) + ")"};
  }
  return stem;
}

// The whole text is parsed before the first insert, so a malformed file is refused without
// touching the table. A record the database refuses is named by its serial number, not by a line.
void import_serial_text(Database& db, const std::string& path) {
  const auto records = appdata::parse_serial_text(read_file(path));
  if (!records) throw Refusal{path + ": " + records.error()};
  const std::vector<std::string> columns(std::begin(appdata::serial_columns),
                                         std::end(appdata::serial_columns));
  // The columns are listed in the order of appdata::serial_columns, and serial_row must give its
  // values in that same order, as the parameters are matched by position.
  const std::string insert = insert_for("numeros_serie", columns);
  for (const appdata::SerialRecord& r : *records)
    if (const auto done = db.execute(insert, appdata::serial_row(r)); !done)
      throw Refusal{path + ": número de série " + appdata::param(r.serial_no) + ": " +
                    done.error()};
}

// A CSV file read record by record, each with the line it starts on.
class CsvReader {
 public:
  // The strict flags make a misplaced quote, or one still open at the end of the text, an error
  // instead of something libcsv guesses its way through.
  CsvReader() {
    if (csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0)
      throw Refusal{"out of memory"};
  }
  ~CsvReader() { csv_free(&parser_); }
  // The parser holds a buffer that the destructor frees, so a copy would free it twice.
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  struct Record {
    std::size_t line;
    std::vector<std::string> values;
  };

  // Every record of the text, or the line where it stops being CSV.
  std::vector<Record> read(const std::string& path, std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
      // A last line without a line feed makes find return npos, which min brings back to the last
      // byte. In "a,b\n1,2", seven bytes, the first line ends at 4 and the second at 7.
      const auto end = std::min(text.find('\n', at), text.size() - 1) + 1;
      // libcsv returns the number of bytes it took, and fewer than it was given means it stopped
      // at an error.
      if (csv_parse(&parser_, text.data() + at, end - at, on_value, on_end, this) != end - at)
        throw broken(path);
      // Counted only after the parse, because on_end runs inside it and needs the number of the
      // line just fed.
      ++line_;
      at = end;
    }
    // Closes a last record that has no line end, and fails when a quote is still open.
    if (csv_fini(&parser_, on_value, on_end, this) != 0) throw broken(path);
    return std::move(records_);
  }

 private:
  Refusal broken(const std::string& path) {
    return {path + ": linha " + std::to_string(record_line_) + ": CSV mal formado (" +
            csv_strerror(csv_error(&parser_)) + ")"};
  }
  // libcsv takes plain C function pointers, so the callbacks are static and get the reader back
  // through the last argument.
  static void on_value(void* value, std::size_t size, void* self) {
    auto& me = *static_cast<CsvReader*>(self);
    me.current_.values.emplace_back(static_cast<const char*>(value), size);
  }
  static void on_end(int, void* self) {
    auto& me = *static_cast<CsvReader*>(self);
    me.current_.line = me.record_line_;
    me.records_.push_back(std::move(me.current_));
    // The record was moved from, so it is reset to a known empty state before the next values
    // arrive.
    me.current_ = {};
    // A record ends with its line; the next one starts on the line after.
    me.record_line_ = me.line_ + 1;
  }

  csv_parser parser_{};
  std::size_t line_ = 1;         // the line being read
  std::size_t record_line_ = 1;  // the line the record being read starts on
  Record current_;
  std::vector<Record> records_;
};

// The first record is the header. It is checked against the table's own columns before the INSERT
// is built from it, which is what lets insert_for paste its names into SQL. The columns may come
// in any order and some may be left out.
void import_csv(Database& db, const std::string& path, const std::string& table) {
  const auto records = CsvReader().read(path, read_file(path));
  if (records.empty()) throw Refusal{path + ": linha 1: falta o cabeçalho com as colunas"};
  const auto known = db.columns(table);
  if (!known) throw Refusal{known.error()};
  const std::vector<std::string>& header = records.front().values;
  // Columns are counted from 0 in the code and from 1 in messages: at(3, 1) under a header
  // "numero,data" gives "linha 3, coluna 2 (data)".
  const auto at = [&](std::size_t line, std::size_t column) {
    return path + ": linha " + std::to_string(line) + ", coluna " + std::to_string(column + 1) +
           " (" + (column < header.size() ? header[column] : "?") + "): ";
  };
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (std::ranges::find(*known, header[c]) == known->end())
      throw Refusal{at(1, c) + "não é coluna da tabela " + table};
    // Only the names before c are searched, so the second of two equal columns is the one
    // reported, and a column never matches itself.
    if (std::find(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(c), header[c]) !=
        header.begin() + static_cast<std::ptrdiff_t>(c))
      throw Refusal{at(1, c) + "coluna repetida"};
  }
  const std::string insert = insert_for(table, header);
  for (auto r = records.begin() + 1; r != records.end(); ++r) {
    // This must come before the values are checked, because the loop below indexes them by the
    // header's length.
    if (r->values.size() != header.size())
      throw Refusal{path + ": linha " + std::to_string(r->line) + ": " +
                    std::to_string(r->values.size()) + " valores para " +
                    std::to_string(header.size()) + " colunas"};
    for (std::size_t c = 0; c < header.size(); ++c)
      if (const std::string problem = value_problem(header[c], r->values[c]); !problem.empty())
        throw Refusal{at(r->line, c) + problem};
    // What the value checks cannot know, such as a constraint of the table, is refused here by the
    // database and told with the record's line.
    if (const auto done = db.execute(insert, r->values); !done)
      throw Refusal{path + ": linha " + std::to_string(r->line) + ": " + done.error()};
  }
}

int import(const Options& o) {
  std::vector<std::pair<std::string, std::string>> files;  // table, path
  // Every path is matched to its table before the database is opened, so one wrong file name ends
  // the run before any work.
  for (const std::string& path : o.files) files.emplace_back(table_of(path), path);
  // Files load in the order of appdata::tables, whatever their order on the command line. The sort
  // is stable, so several files for one table keep the order they were given in.
  std::ranges::stable_sort(files, {}, [](const auto& f) { return table_rank(f.first); });
  const auto db = open_database(o);
  // One transaction covers all the files: a bad record in the last one also undoes those before
  // it.
  in_transaction(*db, [&] {
    for (const auto& [table, path] : files) {
      if (table == "numeros_serie" && fs::path(path).filename() == serial_text_file)
        import_serial_text(*db, path);
      else
        import_csv(*db, path, table);
    }
  });
  std::printf("%zu arquivo(s) importado(s) em %s\n", files.size(), db->describe().c_str());
  return 0;
}

// ---- export -----------------------------------------------------------

std::string csv_value(const std::string& value) {
  // The worst case is a value made only of quotes: each is doubled, and two more enclose it. The
  // value a"b has 3 bytes, so it gets a buffer of 8; csv_write fills 6 with "a""b" and returns
  // that length, to which the string is cut.
  std::string out(value.size() * 2 + 2, '\0');
  out.resize(csv_write(out.data(), out.size(), value.data(), value.size()));
  return out;
}

std::ofstream new_file(const fs::path& path) {
  // Each file is checked when its turn comes, so the files written before one that already exists
  // stay in the directory.
  if (fs::exists(path)) throw Refusal{path.string() + ": já existe; nada foi sobrescrito"};
  std::ofstream out(path, std::ios::binary);
  if (!out) throw Refusal{path.string() + ": não foi possível criar o arquivo"};
  return out;
}

void export_serial_text(Database& db, const fs::path& dir) {
  // The rows are read before the file is made, so a query that fails leaves no empty file behind.
  // The columns are selected in the order of appdata::serial_columns, the order import inserts
  // them in.
  const auto records = [&] {
    std::string columns;
    for (const std::string_view c : appdata::serial_columns)
      columns += (columns.empty() ? "" : ", ") + std::string(c);
    auto rows = db.query("SELECT " + columns + " FROM numeros_serie ORDER BY numero_serie", {});
    if (!rows) throw Refusal{rows.error()};
    return std::move(*rows);
  }();
  std::ofstream out = new_file(dir / serial_text_file);
  out << "# Números de série exportados por consulta-data " << app::version::text << "\n";
  for (const Row& row : records) {
    const auto record = appdata::serial_record(row);
    if (!record) throw Refusal{record.error()};
    out << appdata::serial_text_line(*record) << '\n';
  }
}

void export_csv(Database& db, const fs::path& dir, std::string_view table) {
  const auto columns = db.columns(table);
  if (!columns) throw Refusal{columns.error()};
  std::string names;
  for (const std::string& c : *columns) names += (names.empty() ? "" : ", ") + c;
  // ORDER BY 1, 2 means the first two selected columns by position, so a table exported this way
  // needs at least two.
  const auto rows =
      db.query("SELECT " + names + " FROM " + std::string(table) + " ORDER BY 1, 2", {});
  if (!rows) throw Refusal{rows.error()};
  std::ofstream out = new_file(dir / (std::string(table) + ".csv"));
  const auto line = [&out](const std::vector<std::string>& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
      out << (i == 0 ? "" : ",") << csv_value(values[i]);
    // The stream is binary, so this line end reaches the file as the same two bytes on every
    // platform.
    out << "\r\n";
  };
  line(*columns);
  for (const Row& row : *rows) line(row);
}

int export_all(const Options& o) {
  const auto db = open_database(o);
  const fs::path dir = o.to.empty() ? fs::path(".") : fs::path(o.to);
  // A directory that is already there is accepted. A failure throws a filesystem error, not a
  // Refusal, so it is main that reports it, also with status 1.
  fs::create_directories(dir);
  for (const std::string_view table : appdata::tables) {
    if (table == "numeros_serie")
      export_serial_text(*db, dir);
    else
      export_csv(*db, dir, table);
  }
  std::printf("cadastro de %s exportado em %s\n", db->describe().c_str(), dir.string().c_str());
  return 0;
}

// ---- generate ---------------------------------------------------------

struct Product {
  const char* code;
  const char* description;
  const char* line;
};
constexpr Product generated_products[] = {
    {"GRF400-220", "Refrigerador Gerado 400 L 220 V", "Refrigeração"},
    {"GLV11-127", "Lavadora Gerada 11 kg 127 V", "Lavanderia"},
    {"GFG4-INOX", "Fogão Gerado 4 Bocas Inox", "Cocção"},
    {"GAC9K-INV", "Ar-Condicionado Gerado 9.000 BTU/h", "Climatização"},
};
constexpr std::string_view ufs[] = {"SP", "RJ", "MG", "PR", "BA", "PE", "RS", "SC"};
// Serials pick their customer as 1 + i % 997, so the code always falls from 90001 to 90997, the
// ones generate inserts first.
constexpr std::size_t generated_customers = 997;

// The width is a minimum, not a limit: digits(7, 4) is "0007" and digits(12345, 4) is "12345".
std::string digits(std::size_t value, int width) {
  char text[32];
  std::snprintf(text, sizeof text, "%0*zu", width, value);
  return text;
}

// A date of 2020 to 2023 from a number, the same number the same date.
std::string generated_date(std::size_t n) {
  // For n = 30 this is 2022-07-03: 30 % 4 is 2, 30 % 12 is 6 and 30 % 28 is 2. The day stops at
  // 28, so the date exists in every month.
  return std::to_string(2020 + n % 4) + "-" + digits(1 + n % 12, 2) + "-" + digits(1 + n % 28, 2);
}

void add(Database& db, const std::string& sql, const std::vector<std::string>& values) {
  if (const auto done = db.execute(sql, values); !done) throw Refusal{done.error()};
}

// Every value comes from the loop counter, with no clock or random source, so the same N gives the
// same rows. Products and customers are skipped when already there, so they can be shared with an
// earlier run. The other inserts have no such clause: a conflict in one of them ends the run and
// rolls all of it back.
int generate(const Options& o) {
  const auto db = open_database(o);
  in_transaction(*db, [&] {
    for (const Product& p : generated_products)
      add(*db,
          "INSERT INTO produtos (codigo, descricao, linha) VALUES (?, ?, ?) "
          "ON CONFLICT DO NOTHING",
          {p.code, p.description, p.line});
    for (std::size_t c = 1; c <= generated_customers; ++c)
      add(*db,
          "INSERT INTO clientes (tipo, codigo, nome, documento, cidade, uf, telefone) "
          "VALUES ('F', ?, ?, ?, 'Cidade Gerada', ?, ?) ON CONFLICT DO NOTHING",
          {"9" + digits(c, 4), "Cliente Gerado " + digits(c, 4), "000.000." + digits(c, 3) + "-00",
           std::string(ufs[c % std::size(ufs)]), "(11) 3000-" + digits(c, 4)});
    for (std::size_t i = 1; i <= o.serials; ++i) {
      const std::string serial = "KSG" + digits(i, 12);
      const Product& p = generated_products[i % std::size(generated_products)];
      const std::string made = generated_date(i);
      // Every tenth number has no sale date; insert_for stores the empty text as NULL.
      const std::string sold = i % 10 == 0 ? "" : generated_date(i + 5);
      // The values follow the order of appdata::serial_columns and must change with it. For i = 10
      // they are KSG000000000010, made on 2022-11-11, no sale date, product GFG4-INOX, "T", MG,
      // 0011, "F", customer 90011 and LG000000. The last value changes every thousand numbers, at
      // 1000, 2000 and so on.
      add(*db,
          insert_for("numeros_serie",
                     {std::begin(appdata::serial_columns), std::end(appdata::serial_columns)}),
          {serial, made, sold, p.code, p.description, i % 10 == 0 ? "T" : "A",
           std::string(ufs[i % std::size(ufs)]), digits(1 + i % 40, 4), "F",
           "9" + digits(1 + i % generated_customers, 4), "LG" + digits(i / 1000, 6)});
      add(*db,
          "INSERT INTO historico_status (numero_serie, data, situacao, motivo) "
          "VALUES (?, ?, 'A', 'Fabricado')",
          {serial, made});
      // The steps of 3, 4 and 5 mix the related rows: number 1 has only its history, 12 also has a
      // call and a contract, and 60 has all of them.
      if (i % 3 == 0)
        add(*db,
            "INSERT INTO chamadas (numero, numero_serie, abertura, encerramento, estado, "
            "problema, tecnico) VALUES (?, ?, ?, ?, 'Encerrada', 'Revisão gerada', 'Técnico "
            "Gerado')",
            {"G" + digits(i, 12), serial, generated_date(i + 7), generated_date(i + 8)});
      if (i % 4 == 0)
        add(*db,
            "INSERT INTO contratos_garantia (contrato, numero_serie, plano, inicio, fim, estado) "
            "VALUES (?, ?, 'Garantia Gerada 24 meses', ?, '2031-12-31', 'Ativo')",
            {"GG" + digits(i, 12), serial, made});
      if (i % 5 == 0)
        add(*db,
            "INSERT INTO observacoes (numero_serie, data, autor, texto) "
            "VALUES (?, ?, 'gerador', 'Observação gerada')",
            {serial, made});
    }
  });
  std::printf("%zu número(s) de série gerado(s) em %s\n", o.serials, db->describe().c_str());
  return 0;
}

// ---- init and audit ---------------------------------------------------

int init(const Options& o) {
  // Only init asks for Access::create; the other commands open with read_write.
  const auto db = open_database(o, appdata::Access::create);
  must(db->run_script(appdata::schema()));
  std::printf("esquema do cadastro criado em %s\n", db->describe().c_str());
  return 0;
}

int audit(const Options& o) {
  const auto db = open_database(o);
  // The nine columns must stay in the order of the nine headings given to text_table below.
  // COALESCE turns a NULL in the last two into empty text.
  const auto rows = db->query(
      "SELECT momento, funcao, terminal, sessao, chamador, alvo, resultado, "
      "COALESCE(encerrado, ''), COALESCE(operador, '') FROM registro_tarefas "
      "ORDER BY momento, alvo",
      {});
  if (!rows) throw Refusal{rows.error()};
  // An empty record is an answer, not a failure, so the status is still 0.
  if (rows->empty()) {
    std::printf("Nenhum registro de tarefas em %s.\n", db->describe().c_str());
    return 0;
  }
  const auto lines = appdata::text_table({"Momento", "Função", "Terminal", "Sessão", "Chamador",
                                          "Alvo", "Resultado", "Encerrado", "Operador"},
                                         *rows);
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return 0;
}

// ---- the command line -------------------------------------------------

constexpr const char* footer = R"(
Environment:
  APP_DATABASE        the database, as --database
  APP_MODULE_ROOT     where the modules are, and so the database that is
                      used when none is given (DATA/KST/cadastro.db)

Exit statuses:
  0                   done
  1                   the database cannot be reached, or the work was refused
                      (a bad file: nothing of the run was kept)
  2                   a wrong option or value
)";

// Only a wrong command line gets the pointer to --help, which would not help with a bad file or an
// unreachable database.
int refused(const std::string& why, int status) {
  std::fprintf(stderr, "consulta-data: %s\n", why.c_str());
  if (status == usage_error) std::fprintf(stderr, "see consulta-data --help\n");
  return status;
}

int parse_and_run(int argc, char** argv) {
  CLI::App app{"Makes and fills the cadastro that the query modules read.\n", "consulta-data"};
  app.get_formatter()->column_width(22);
  app.footer(footer);
  // Exactly one command must be given, so once parsing succeeds one of the tests below is true.
  app.require_subcommand(1);
  app.fallthrough();  // --database after the command too
  app.set_version_flag("--version", "consulta-data " + std::string(app::version::text),
                       "show the version and exit");
  // The options are bound to this object by reference, so it must live until the chosen command
  // has run.
  Options o;
  app.add_option("--database", o.database,
                 "an SQLite file or a postgresql:// URI (default:\nAPP_DATABASE, or the "
                 "cadastro of the module tree)")
      ->type_name("WHERE");
  auto* init_cmd = app.add_subcommand("init", "create the cadastro's tables (and the file)");
  auto* import_cmd = app.add_subcommand(
      "import", "load numeros-serie.txt and <table>.csv files, all\nof them or nothing");
  import_cmd->add_option("files", o.files, "the files")->required()->type_name("FILE");
  auto* export_cmd = app.add_subcommand("export", "write every table out, as import reads it");
  export_cmd->add_option("--to", o.to, "the directory (default: the current one)")
      ->type_name("DIR");
  auto* generate_cmd =
      app.add_subcommand("generate", "add a larger, always the same, set of numbers");
  generate_cmd->add_option("--serials", o.serials, "how many serial numbers")
      ->required()
      ->check(CLI::Range(std::size_t{1}, std::size_t{99'999'999}))
      ->type_name("N");
  auto* audit_cmd = app.add_subcommand("audit", "list the registry's record of launches");
  // Success, which covers --help and --version, derives from ParseError and so is caught first;
  // app.exit prints its text and gives status 0.
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    return refused(e.what(), usage_error);
  }
  // Commands run outside the parse's try, so their failures end with status 1 and not as usage
  // errors.
  try {
    if (init_cmd->parsed()) return init(o);
    if (import_cmd->parsed()) return import(o);
    if (export_cmd->parsed()) return export_all(o);
    if (generate_cmd->parsed()) return generate(o);
    if (audit_cmd->parsed()) return audit(o);
  } catch (const Refusal& r) {
    return refused(r.why, failed);
  }
  return usage_error;
}

}  // namespace

// Catches what is not a Refusal, such as an error from the file system or the standard library,
// and ends in one line with status 1.
int main(int argc, char** argv) {
  try {
    return parse_and_run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "consulta-data: %s\n", e.what());
  }
  return failed;
}
