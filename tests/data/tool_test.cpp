// consulta-data as a person uses it: make a cadastro, load files into it all
// or nothing, write it out, generate a larger one, list the record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/data/database.h"
#include "tests/data/support.h"

namespace {

namespace fs = std::filesystem;
using data_test::consulta_data;
using dialogue_test::TempDir;

// Reads in binary, so two exports are compared byte for byte. A file that cannot be opened comes
// back as an empty string, not as an error.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before the
// tool is started on it.
void write(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Every file an export wrote, by name.
std::map<std::string, std::string> exported(const std::string& db, const fs::path& dir) {
  // The callers name a folder that is not there yet and leave it to the export to make it.
  const auto r = consulta_data({"--database", db, "export", "--to", dir.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::string> files;
  // Keyed by the bare file name, so exports into different folders can be compared as whole maps.
  for (const auto& entry : fs::directory_iterator(dir))
    files[entry.path().filename().string()] = read(entry.path());
  return files;
}

// Counts through the data library and not through the tool, so a check does not rest on the export
// being right. The table name is joined into the SQL because a parameter can stand only for a
// value.
std::size_t rows_in(const std::string& db, std::string_view table) {
  auto open = appdata::open(db);
  EXPECT_TRUE(open) << open.error();
  const auto rows = (*open)->query("SELECT count(*) FROM " + std::string(table), {});
  EXPECT_TRUE(rows) << rows.error();
  // count(*) gives one row even for an empty table, so the first cell is there whenever the query
  // succeeded.
  return std::stoul(rows->front().front());
}

// What is exported imports again into the same cadastro.
TEST(Tool, ExportAndImportGiveTheSameCadastroBack) {
  const TempDir dir;
  const std::string db = data_test::sample_cadastro(dir.path());
  EXPECT_EQ(rows_in(db, "numeros_serie"), 21u);
  EXPECT_EQ(rows_in(db, "chamadas"), 9u);
  const auto first = exported(db, dir.path() + "/first");
  // One file for each table; asserted, because the lookup by name below throws when the file is
  // missing.
  ASSERT_EQ(first.size(), std::size(appdata::tables));
  // The name itself contains quotes, so CSV wraps the field in quotes and doubles those inside:
  // "Natal" is written ""Natal"".
  EXPECT_NE(first.at("clientes.csv").find("\"Escritório Contábil Potiguar \"\"Natal\"\" Ltda.\""),
            std::string::npos);

  const std::string again = dir.path() + "/again.db";
  ASSERT_EQ(consulta_data({"--database", again, "init"}).status, 0);
  std::vector<std::string> args{"import"};
  // The map gives the files in name order, whatever the tables refer to: clientes.csv goes in
  // before the serial numbers, and the import has to cope with that.
  for (const auto& [name, text] : first) args.push_back(dir.path() + "/first/" + name);
  // The database is named by APP_DATABASE here and by --database elsewhere, so both ways are
  // exercised.
  const auto imported = consulta_data(args, {"APP_DATABASE=" + again});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(exported(again, dir.path() + "/second"), first);

  // An export never writes over a file that is there.
  const auto over = consulta_data({"--database", db, "export", "--to", dir.path() + "/first"});
  EXPECT_EQ(over.status, 1);
  EXPECT_NE(over.err.find("já existe"), std::string::npos) << over.err;
}

// A bad row names its file, line and column, and nothing of the run is kept,
// not even the good files before it.
TEST(Tool, ABadRowNamesWhereItIsAndNothingIsImported) {
  struct Case {
    std::string name;
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"chamadas.csv",
       "numero,numero_serie,abertura,encerramento,estado,problema,tecnico\n"
       "C1,KS23A00012345,2024-01-02,,Aberta,P,T\n"
       "C2,KS23A00012345,2024-02-30,,Aberta,P,T\n",
       "chamadas.csv: linha 3, coluna 3 (abertura): data fora do formato AAAA-MM-DD"},
      {"arquivos_externos.csv",
       "numero_serie,nome,tipo,data,tamanho,local\nKS23A00012345,a,b,2024-01-01,12k,x\n",
       "arquivos_externos.csv: linha 2, coluna 5 (tamanho): precisa de um número inteiro"},
      {"observacoes.csv", "numero_serie,data,quem,texto\n",
       "observacoes.csv: linha 1, coluna 3 (quem): não é coluna da tabela observacoes"},
      {"observacoes.csv", "numero_serie,data,autor,texto\nKS23A00012345,2024-01-01,a\n",
       "observacoes.csv: linha 2: 3 valores para 4 colunas"},
      {"observacoes.csv", "numero_serie,data,autor,texto\nKS23A00012345,2024-01-01,\"a,b\n",
       "observacoes.csv: linha 2: CSV mal formado"},
      {"observacoes.csv", "numero_serie,data,autor,texto\nKS23A00012345,2024-01-01,a,Ω\n",
       "observacoes.csv: linha 2, coluna 4 (texto): texto fora do Windows-1252"},
      // The database's own rules: a call for a number it does not have.
      {"chamadas.csv",
       "numero,numero_serie,abertura,estado,problema,tecnico\n"
       "C1,KS99Z99999999,2024-01-02,Aberta,P,T\n",
       "chamadas.csv: linha 2: SQLite"},
      {"numeros-serie.txt",
       "KS23A00012345 | 2023011 | 20230302 | P | D | A | SP | 0012 | F | 1 | L",
       "numeros-serie.txt: linha 1, coluna data_fabricacao: precisa de todos os dígitos"},
      {"pedidos.csv", "a\n", "pedidos.csv: nem numeros-serie.txt nem tabela do cadastro"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + ": " + c.error);
    const TempDir dir;
    const std::string db = dir.path() + "/cadastro.db";
    ASSERT_EQ(consulta_data({"--database", db, "init"}).status, 0);
    fs::create_directories(dir.path() + "/in");
    const std::string bad = dir.path() + "/in/" + c.name;
    write(bad, c.text);
    // The good file goes first and brings KS23A00012345, so rows for that number fail only for the
    // fault their case is about.
    const auto r = consulta_data(
        {"--database", db, "import", std::string(SAMPLE_DATA_DIR) + "/numeros-serie.txt", bad});
    EXPECT_EQ(r.status, 1);
    // The error texts begin with the bare file name, so the name is cut off the path and the
    // folder kept: for pedidos.csv the last 11 characters go.
    EXPECT_NE(r.err.find("consulta-data: " + bad.substr(0, bad.size() - c.name.size()) + c.error),
              std::string::npos)
        << r.err;
    // Zero shows that the good file, read before the bad one, was undone too.
    EXPECT_EQ(rows_in(db, "numeros_serie"), 0u);
  }
}

TEST(Tool, GenerateMakesTheSameLargerCadastroEveryTime) {
  const TempDir dir;
  std::map<std::string, std::string> runs[2];
  for (int run = 0; run < 2; ++run) {
    const std::string db = dir.path() + "/g" + std::to_string(run) + ".db";
    ASSERT_EQ(consulta_data({"--database", db, "init"}).status, 0);
    const auto r = consulta_data({"--database", db, "generate", "--serials", "120"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(rows_in(db, "numeros_serie"), 120u);
    // One call for every three serial numbers: 120 / 3 = 40.
    EXPECT_EQ(rows_in(db, "chamadas"), 40u);
    runs[run] = exported(db, dir.path() + "/out" + std::to_string(run));
  }
  // Two separate databases must export the same names and bytes, so a random value without a fixed
  // seed would show here.
  EXPECT_EQ(runs[0], runs[1]);
}

TEST(Tool, ExitsAsConsultaDoes) {
  const TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string_view says;
  };
  // Status 0 is a run that did its work, 1 one that failed, 2 a command line that was refused.
  // --database is tried before and after the command. A PostgreSQL host that is a path means a
  // socket folder; this one holds no socket, so the connection fails without any network.
  const Case cases[] = {
      {{"--help"}, 0, "import"},
      {{"--version"}, 0, "consulta-data 1."},
      {{}, 2, "see consulta-data --help"},
      {{"generate"}, 2, "--serials is required"},
      {{"generate", "--serials", "0"}, 2, "see consulta-data --help"},
      {{"--database", dir.path() + "/none.db", "audit"}, 1, "unable to open database file"},
      {{"audit", "--database", dir.path() + "/none.db"}, 1, "unable to open database file"},
      {{"--database", "postgresql:///cadastro?host=" + dir.path(), "audit"}, 1, "PostgreSQL: "},
  };
  for (const Case& c : cases) {
    const auto r = consulta_data(c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // Both streams are joined, so a case need not say whether its text goes to standard output or
    // standard error.
    EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
  }
  EXPECT_FALSE(fs::exists(dir.path() + "/none.db")) << "only init makes a file";
}

}  // namespace
