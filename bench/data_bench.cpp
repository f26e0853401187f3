// What reading the cadastro costs with a million serial numbers in SQLite:
// validating a number (its 99th percentile), a query page of 100 rows, the
// detail window's stretch of the list, and the instructions of a whole
// query played as a script (type, leave, choose, F5, back) beyond those of
// a run that only quits, counted by callgrind when valgrind is there.
//
// The cadastro is made once, by consulta-data, in the build folder
// (bench-data/cadastro-1m.db), on the first run and again after the schema
// has changed: about ten seconds.
//   build/bench/data_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/programs.h"
#include "modcall/common_area.h"
#include "modcall/field.h"
#include "platform/data/database.h"
#include "platform/data/serial_numbers.h"
#include "platform/kst/answers.h"
#include "platform/kst/validation.h"

namespace {

constexpr std::size_t serials = 1'000'000;
// The number that the cadastro's making gives 100 service calls.
constexpr std::string_view many_calls = "KSG000000000007";
constexpr std::size_t page_rows = 100;

const std::string cadastro = std::string(BENCH_DATA_DIR) + "/cadastro-1m.db";

using bench::run;

std::string serial(std::size_t n) {
  char text[16];
  std::snprintf(text, sizeof text, "KSG%012zu", n);
  return text;
}

void add_many_calls(const std::string& path) {
  auto db = appdata::open(path);
  if (!db) throw std::runtime_error(db.error());
  (void)(*db)->run_script("BEGIN");
  for (std::size_t i = 1; i <= page_rows; ++i) {
    const std::string values[] = {"B" + serial(i), std::string(many_calls)};
    if (auto done = (*db)->execute("INSERT INTO chamadas (numero, numero_serie, abertura, "
                                   "encerramento, estado, problema, tecnico) VALUES "
                                   "(?, ?, '2023-01-01', '2023-01-02', 'Encerrada', "
                                   "'Ruído ao ligar', 'Técnico de Bancada')",
                                   values);
        !done)
      throw std::runtime_error(done.error());
  }
  (void)(*db)->run_script("COMMIT");
}

// The tables and indexes a database holds, as SQLite keeps their text.
appdata::Rows schema_held(appdata::Database& db) {
  auto rows = db.query("SELECT type, name, sql FROM sqlite_master ORDER BY type, name", {});
  if (!rows) throw std::runtime_error(rows.error());
  return std::move(*rows);
}

// True when the cadastro kept in the build folder was made by the schema
// of this build: an older one, say without an index added since, would
// measure what the cadastro no longer is.
bool cadastro_is_current() {
  if (!std::filesystem::exists(cadastro)) return false;
  auto kept = appdata::open(cadastro, appdata::Access::read_only);
  auto fresh = appdata::open(":memory:", appdata::Access::create);
  if (!kept || !fresh || !(*fresh)->run_script(appdata::schema()))
    throw std::runtime_error("cannot compare the schema of " + cadastro);
  return schema_held(**kept) == schema_held(**fresh);
}

// The cadastro of the benchmarks, made when the build folder has none of
// this schema.
void make_cadastro() {
  if (cadastro_is_current()) return;
  std::filesystem::create_directories(BENCH_DATA_DIR);
  const std::string making = cadastro + ".new";
  std::filesystem::remove(making);
  std::fprintf(stderr, "making %s with %zu serial numbers...\n", cadastro.c_str(), serials);
  const auto started = std::chrono::steady_clock::now();
  if (run({CONSULTA_DATA_PATH, "--database", making, "init"}) != 0 ||
      run({CONSULTA_DATA_PATH, "--database", making, "generate", "--serials",
           std::to_string(serials)}) != 0)
    throw std::runtime_error("consulta-data could not make " + making);
  add_many_calls(making);
  std::filesystem::rename(making, cadastro);
  std::fprintf(stderr, "made in %.1f s\n",
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

// Each iteration timed on its own: the percentiles as counters, in ms.
template <class Step>
void timed(benchmark::State& state, Step&& step) {
  std::vector<double> ms;
  ms.reserve(1 << 16);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    step();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::ranges::sort(ms);
  const auto at = [&](double p) { return ms[static_cast<std::size_t>(p * (ms.size() - 1))]; };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = ms.back();
}

// Numbers spread over the whole cadastro, the same every run.
std::size_t next_number(std::size_t& seed) {
  seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  return 1 + (seed >> 33) % serials;
}

void validate_number(benchmark::State& state) {
  std::size_t seed = 1;
  app::Chars<15> number;
  kst::SerialDetails details;
  timed(state, [&] {
    number.set(serial(next_number(seed)));
    if (kst::validate_serial(number, details) != app::status_ok) state.SkipWithError("unknown");
  });
}

void query_page_of_100_rows(benchmark::State& state) {
  app::Chars<15> number;
  number.set(many_calls);
  timed(state, [&] {
    const kst::Answer answer = kst::service_calls(number);
    // One section, the table of the calls.
    if (!answer || answer->empty() || answer->front().rows.size() < page_rows)
      state.SkipWithError("not the 100 calls");
    benchmark::DoNotOptimize(answer);
  });
}

void detail_window_stretch(benchmark::State& state) {
  std::size_t seed = 7;
  timed(state, [&] {
    const std::string key = serial(next_number(seed));
    // The window's two reads: its stretch of 12 and one more on each side.
    auto before = appdata::serials_before(key, 13);
    auto from = appdata::serials_from(key, 13);
    if (!before || !from) state.SkipWithError("cannot be read");
    benchmark::DoNotOptimize(from);
  });
}

// The instructions callgrind counts for consulta playing a script, on a
// copy of the cadastro: a run writes the registry's records, and a
// cadastro that grew from run to run would count a little more each time.
std::optional<double> instructions(const std::string& script_text,
                                   const std::vector<std::string>& only_in = {}) {
  const std::filesystem::path work =
      std::filesystem::temp_directory_path() / ("data-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  const std::string script = work / "whole.script";
  const std::string copy = work / "cadastro.db";
  std::ofstream(script) << script_text;
  std::filesystem::copy_file(cadastro, copy, std::filesystem::copy_options::overwrite_existing);
  setenv("APP_DATABASE", copy.c_str(), 1);
  const auto counted = bench::instructions({CONSULTA_PATH, "--script", script}, only_in);
  setenv("APP_DATABASE", cadastro.c_str(), 1);
  std::filesystem::remove_all(work);
  return counted;
}

std::string whole_query(std::size_t number) {
  return "type " + serial(number) + "\nleave\nchoose 2\nquery\nok\n";
}

// The first whole query beyond a run that only quits; a second one in the
// same run; and of the first, what the validator and the query module
// cost, the cadastro's reads included (the rest is the window's forms and
// the loading of the modules).
void whole_query_instructions(benchmark::State& state) {
  if (!bench::have_valgrind()) return state.SkipWithError("no valgrind");
  std::optional<double> quit, one, two, modules;
  for (auto _ : state) {
    quit = instructions("quit\n");
    one = instructions(whole_query(500'000) + "quit\n");
    two = instructions(whole_query(500'000) + whole_query(600'000) + "quit\n");
    modules = instructions(whole_query(500'000) + "quit\n", {"KSTV2210", "KSTP2232"});
  }
  if (!quit || !one || !two || !modules) return state.SkipWithError("callgrind did not run");
  state.counters["start_Minstr"] = *quit / 1e6;
  state.counters["query_Minstr"] = (*one - *quit) / 1e6;
  state.counters["next_query_Minstr"] = (*two - *one) / 1e6;
  state.counters["in_modules_Minstr"] = *modules / 1e6;
}

BENCHMARK(validate_number)->Iterations(20000);
BENCHMARK(query_page_of_100_rows)->Iterations(2000);
BENCHMARK(detail_window_stretch)->Iterations(20000);
BENCHMARK(whole_query_instructions)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  try {
    make_cadastro();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "data_bench: %s\n", e.what());
    return 1;
  }
  setenv("APP_DATABASE", cadastro.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
