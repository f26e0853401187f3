// What a module call costs: by literal name against a plain call through a
// function pointer; the catalogue's list and find against a plain copy and a
// plain compare loop; a path-field call with its unload against raw
// dlopen/dlsym/dlclose. Prints the ratios after the runs.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "catalogue/lstp0870.h"
#include "common/field.h"
#include "common/module_call.h"

namespace {

using app::Chars;
using app::Digits;
using app::Word32;

// The catalogue's fourteen arguments.
struct Args {
  Chars<1> function;
  Digits<2> option_no;
  Chars<8> caller_id;
  Chars<55> option_text;
  Chars<8> program;
  Digits<1> level;
  Digits<2> count;
  catalogue::OptionList list;
  Digits<5> status;
  Chars<2> ctx_1;
  Chars<8> ctx_2;
  Chars<15> ctx_3;
  Word32 word_1;
  Word32 word_2;

  explicit Args(char code) {
    std::memset(this, ' ', sizeof *this);
    function.bytes[0] = code;
  }
};

// Passes the fourteen fields, in their order, to f; always inlined, so that
// each benchmark measures its own call and nothing around it.
template <class F>
[[gnu::always_inline]] inline modcall::ReturnCode with_fields(Args& a, F f) {
  return f(a.function, a.option_no, a.caller_id, a.option_text, a.program, a.level, a.count, a.list,
           a.status, a.ctx_1, a.ctx_2, a.ctx_3, a.word_1, a.word_2);
}

template <class Module>
[[gnu::always_inline]] inline modcall::ReturnCode call_with(modcall::CallTableEntry& entry,
                                                            Args& a) {
  return with_fields(a, [&](auto&... f) { return Module::call(entry, f...); });
}

using Noop14 = modcall::Module<"PGMS\\TST\\NOOP14.DLL", Chars<1>, Digits<2>, Chars<8>, Chars<55>,
                               Chars<8>, Digits<1>, Digits<2>, catalogue::OptionList, Digits<5>,
                               Chars<2>, Chars<8>, Chars<15>, Word32, Word32>;
using Entry14 = int (*)(void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*,
                        void*, void*, void*);

const std::string noop14_file = BENCH_MODULE_TREE "/PGMS/TST/NOOP14.so";

void use_bench_tree() { modcall::set_module_root(BENCH_MODULE_TREE); }
void use_production_tree() { modcall::set_module_root(""); }

void literal_call(benchmark::State& state) {
  use_bench_tree();
  modcall::CallTableEntry entry{};
  Args a(' ');
  call_with<Noop14>(entry, a);  // resolves once
  for (auto _ : state) benchmark::DoNotOptimize(call_with<Noop14>(entry, a));
  Noop14::unload();  // the load and unload benchmarks start from nothing
}

void direct_call(benchmark::State& state) {
  use_bench_tree();
  modcall::CallTableEntry entry{};
  Args a(' ');
  call_with<Noop14>(entry, a);
  const auto fn = reinterpret_cast<Entry14>(entry.handle.entry);
  for (auto _ : state)
    benchmark::DoNotOptimize(with_fields(a, [&](auto&... f) { return fn(&f...); }));
  Noop14::unload();
}

void catalogue_call(benchmark::State& state, char code) {
  use_production_tree();
  modcall::CallTableEntry entry{};
  Args first(' ');
  call_with<catalogue::Lstp0870>(entry, first);  // builds the tables
  Args a(code);
  if (code != ' ') a.option_text.set("Status do N\xFAmero de S\xE9rie");  // the last entry
  for (auto _ : state) {
    benchmark::DoNotOptimize(call_with<catalogue::Lstp0870>(entry, a));
    benchmark::ClobberMemory();
  }
}

void catalogue_list(benchmark::State& state) { catalogue_call(state, ' '); }
void catalogue_find(benchmark::State& state) { catalogue_call(state, 'D'); }

// The list as the catalogue hands it out, made once.
const catalogue::OptionList& built_list() {
  static const catalogue::OptionList list = [] {
    use_production_tree();
    modcall::CallTableEntry entry{};
    Args a(' ');
    call_with<catalogue::Lstp0870>(entry, a);
    return a.list;
  }();
  return list;
}

void plain_copy(benchmark::State& state) {
  const catalogue::OptionList& from = built_list();
  Args a(' ');
  for (auto _ : state) {
    benchmark::DoNotOptimize(&from);
    std::memcpy(&a.list, &from, sizeof a.list);
    benchmark::ClobberMemory();
  }
}

// The find's work done plainly: the nine lines compared 55 bytes at a time.
void compare_loop(benchmark::State& state) {
  const catalogue::OptionList& list = built_list();
  Chars<55> text;
  text.set("Status do N\xFAmero de S\xE9rie");
  for (auto _ : state) {
    benchmark::DoNotOptimize(&list);
    benchmark::DoNotOptimize(&text);
    int found = 0;
    for (int line = 0; line < 9; ++line) {
      if (std::memcmp(list.bytes + 56 * line, text.bytes, 55) == 0) {
        found = line + 1;
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}

void path_call_and_unload(benchmark::State& state) {
  use_bench_tree();
  using ByPath = modcall::PathModule<Chars<1>, Digits<2>, Chars<8>, Chars<55>, Chars<8>, Digits<1>,
                                     Digits<2>, catalogue::OptionList, Digits<5>, Chars<2>,
                                     Chars<8>, Chars<15>, Word32, Word32>;
  Chars<40> path;
  path.set("PGMS\\TST\\NOOP14.DLL");
  modcall::PathCallEntry entry{};
  Args a(' ');
  modcall::unload(path);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        with_fields(a, [&](auto&... f) { return ByPath::call(path, entry, f...); }));
    ByPath::unload(path);
  }
}

// path_call_and_unload without the run-time.
void raw_dlopen(benchmark::State& state) {
  use_bench_tree();
  Args a(' ');
  for (auto _ : state) {
    void* library = dlopen(noop14_file.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto fn = reinterpret_cast<Entry14>(dlsym(library, "NOOP14"));
    benchmark::DoNotOptimize(with_fields(a, [&](auto&... f) { return fn(&f...); }));
    dlclose(library);
  }
}

BENCHMARK(literal_call);
BENCHMARK(direct_call);
BENCHMARK(catalogue_list);
BENCHMARK(plain_copy);
BENCHMARK(catalogue_find);
BENCHMARK(compare_loop);
BENCHMARK(path_call_and_unload);
BENCHMARK(raw_dlopen);

// Keeps the fastest repetition of each benchmark by CPU time: on a busy
// machine that is the one least disturbed.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double t = run.GetAdjustedCPUTime();
      auto [it, fresh] = fastest_.try_emplace(run.run_name.function_name, t);
      if (!fresh) it->second = std::min(it->second, t);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratio(const std::string& of, const std::string& to, double target = 0) const {
    const auto a = fastest_.find(of), b = fastest_.find(to);
    if (a == fastest_.end() || b == fastest_.end()) return;
    const double ratio = a->second / b->second;
    std::printf("ratio %s/%s = %.2f", of.c_str(), to.c_str(), ratio);
    if (target > 0)
      std::printf("  (target at most %.1f: %s)", target, ratio <= target ? "met" : "MISSED");
    std::printf("\n");
  }

 private:
  std::map<std::string, double> fastest_;
};

}  // namespace

int main(int argc, char** argv) {
  // Several repetitions, interleaved, unless the command line says otherwise.
  std::vector<char*> args{argv[0], const_cast<char*>("--benchmark_repetitions=9"),
                          const_cast<char*>("--benchmark_enable_random_interleaving=true")};
  args.insert(args.end(), argv + 1, argv + argc);
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  collector.print_ratio("literal_call", "direct_call", 1.1);
  collector.print_ratio("catalogue_list", "plain_copy", 1.5);
  collector.print_ratio("catalogue_find", "compare_loop");
  collector.print_ratio("path_call_and_unload", "raw_dlopen");
  benchmark::Shutdown();
  return 0;
}
