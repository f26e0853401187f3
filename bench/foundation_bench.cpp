// What a module call costs: by literal name against a plain call through a
// function pointer; the catalogue's list and find against a plain copy and a
// plain compare loop; a path-field call with its unload against raw
// dlopen/dlsym/dlclose; one event of the front-end's loop, with quiet
// stand-ins around it, against the SCRRUN call it makes; the window's form
// shown again unchanged against the compare of what it shows; a process
// that opens the window and quits against a C++ program that only prints.
// Prints each as a ratio to its floor after the runs.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "bench/programs.h"
#include "modcall/common_area.h"
#include "modcall/field.h"
#include "modcall/module_call.h"
#include "modcall/outside/lstp0870.h"
#include "modcall/outside/scrrun.h"
#include "platform/scrrun/window.h"
#include "tests/support/catalogue_args.h"

namespace {

using app::Chars;
using app::Digits;
using app::Word32;

using Args = expected::CatalogueArgs;
using expected::call_with;
using expected::with_fields;

template <modcall::ModuleName Name>
using Noop =
    modcall::Module<Name, Chars<1>, Digits<2>, Chars<8>, Chars<55>, Chars<8>, Digits<1>, Digits<2>,
                    outside::OptionList, Digits<5>, Chars<2>, Chars<8>, Chars<15>, Word32, Word32>;
using Noop14 = Noop<"PGMS\\TST\\NOOP14.DLL">;
using Entry14 = int (*)(void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*,
                        void*, void*, void*);

void use_bench_tree() { modcall::set_module_root(BENCH_MODULE_TREE); }
void use_production_tree() { modcall::set_module_root(""); }

// ---- a call by literal name against a direct call ----

// The fields a calling module passes, in its storage.
Args caller_fields(' ', ' ');

// What a caller keeps to reach NOOP14: its CALL-TABLE entry, or the plain
// function pointer of a direct call. Where that sits against the stack
// changes the time of a call by more than the run-time does, so both calls
// are made from the same 64 places, each at another offset in its page.
struct Caller {
  modcall::CallTableEntry entry;
  Entry14 fn;
  char rest_of_page[4096 + 64 - sizeof(modcall::CallTableEntry) - sizeof(Entry14)];
};
constexpr std::size_t places = 64;
Caller callers[places];

// Each call is made from a step of its own, as a module makes it; both
// steps start on a cache line, so neither gains from where its code falls.
// No interprocedural changes either: otherwise the compiler hands the direct
// step its function pointer in a register, loaded outside the step, and the
// direct call no longer reads what a caller keeps. clang has no noipa; it
// keeps to noinline, and the steps' external linkage keeps their callers
// from being changed.
#ifdef __clang__
#define BENCH_STEP gnu::noinline, gnu::aligned(64)
#else
#define BENCH_STEP gnu::noipa, gnu::aligned(64)
#endif
[[BENCH_STEP]] modcall::ReturnCode literal_step(Caller& c) {
  return call_with<Noop14>(c.entry, caller_fields);
}
[[BENCH_STEP]] modcall::ReturnCode direct_step(Caller& c) {
  return with_fields(caller_fields, [&](auto&... f) { return c.fn(&f...); });
}

template <modcall::ReturnCode (*step)(Caller&)>
void call_from_every_place(benchmark::State& state) {
  use_bench_tree();
  for (auto& c : callers) {
    c.entry = {};
    literal_step(c);  // resolves once
    c.fn = reinterpret_cast<Entry14>(c.entry.handle.entry);
  }
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(step(callers[i++ % places]));
}

void literal_call(benchmark::State& state) { call_from_every_place<literal_step>(state); }
void direct_call(benchmark::State& state) { call_from_every_place<direct_step>(state); }

// ---- the catalogue against a plain copy and a plain compare loop ----

constexpr const char* last_option = "Status do N\xFAmero de S\xE9rie";

// A copy of the list comes down to the processor's string copy, whose speed
// depends on where its source and its destination lie: from a source on a
// cache line into a destination on an 8-byte boundary it runs at full
// speed, while a source 8 bytes past a cache line, or a destination at an
// odd address, makes it about seven times slower. The catalogue keeps its
// table on a cache line, and so does the plain copy's source; the catalogue
// and its plain counterpart work on the same caller's fields, whose list
// lies on a cache line too (the front-end's lies on an 8-byte boundary).
// Both sides copy between the same alignments, and neither wins or loses by
// where the linker or the stack happened to put it.
struct alignas(64) CatalogueCaller {
  char lead[64 - offsetof(Args, list) % 64];
  Args a{' ', ' '};
};
CatalogueCaller list_caller;
CatalogueCaller find_caller;

// The caller's fields before a run: its function code, and for a find the
// description of the last option, so that all nine lines are compared.
Args& caller_for(char code) {
  Args& a = (code == ' ' ? list_caller : find_caller).a;
  a = Args(' ', code);
  if (code != ' ') a.option_text.set(last_option);
  return a;
}

void catalogue_call(benchmark::State& state, char code) {
  use_production_tree();
  modcall::CallTableEntry entry{};
  Args first(' ', ' ');
  call_with<outside::Lstp0870>(entry, first);  // builds the tables
  Args& a = caller_for(code);
  for (auto _ : state) {
    benchmark::DoNotOptimize(call_with<outside::Lstp0870>(entry, a));
    benchmark::ClobberMemory();
  }
}

void catalogue_list(benchmark::State& state) { catalogue_call(state, ' '); }
void catalogue_find(benchmark::State& state) { catalogue_call(state, 'D'); }

// The list as the catalogue hands it out, made once.
const outside::OptionList& built_list() {
  alignas(64) static outside::OptionList list;
  static const bool built = [] {
    use_production_tree();
    modcall::CallTableEntry entry{};
    Args a(' ', ' ');
    call_with<outside::Lstp0870>(entry, a);
    list = a.list;
    return true;
  }();
  (void)built;
  return list;
}

void plain_copy(benchmark::State& state) {
  const outside::OptionList& from = built_list();
  Args& a = caller_for(' ');
  for (auto _ : state) {
    std::memcpy(&a.list, &from, sizeof a.list);
    benchmark::DoNotOptimize(&a.list);
    benchmark::ClobberMemory();
  }
}

// The find's work done plainly: the nine lines compared 55 bytes at a time,
// up to the first equal one.
int first_equal_line(const outside::OptionList& list, const Chars<55>& text) {
  for (int line = 0; line < 9; ++line)
    if (std::memcmp(list.bytes + 56 * line, text.bytes, 55) == 0) return line + 1;
  return 0;
}

void compare_loop(benchmark::State& state) {
  const outside::OptionList& list = built_list();
  Args& a = caller_for('D');
  for (auto _ : state) {
    benchmark::DoNotOptimize(first_equal_line(list, a.option_text));
    benchmark::ClobberMemory();
  }
}

// ---- a path-field call and its unload against raw dlopen/dlsym/dlclose ----

void path_call_and_unload(benchmark::State& state) {
  use_bench_tree();
  using ByPath = modcall::PathModule<Chars<1>, Digits<2>, Chars<8>, Chars<55>, Chars<8>, Digits<1>,
                                     Digits<2>, outside::OptionList, Digits<5>, Chars<2>, Chars<8>,
                                     Chars<15>, Word32, Word32>;
  Chars<40> path;
  path.set("PGMS\\TST\\LOAD14.DLL");
  modcall::PathCallEntry entry{};
  Args a(' ', ' ');
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        with_fields(a, [&](auto&... f) { return ByPath::call(path, entry, f...); }));
    ByPath::unload(path);
  }
}

void raw_dlopen(benchmark::State& state) {
  const std::string file = BENCH_MODULE_TREE "/PGMS/TST/LOAD14.so";
  Args a(' ', ' ');
  for (auto _ : state) {
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto fn = reinterpret_cast<Entry14>(dlsym(library, "LOAD14"));
    benchmark::DoNotOptimize(with_fields(a, [&](auto&... f) { return fn(&f...); }));
    dlclose(library);
  }
}

// ---- one event of the front-end's loop against the SCRRUN call it makes ----

// The front-end's entry as the application calls it.
using Kstp2210 =
    modcall::Module<"PGMS\\KST\\KSTP2210.DLL", app::CommonArea, app::CtxWord, app::CtxWord>;
using ScreenControl = std::tuple_element_t<0, outside::Scrrun::Params>;
using ScreenData = std::tuple_element_t<1, outside::Scrrun::Params>;
using ScreenExtra = std::tuple_element_t<2, outside::Scrrun::Params>;

// Events in every dialogue of the loop benchmarks: enough that they outweigh
// the entry's own start-up and shutdown (which load and unload the busy
// indicator) several times over. The entry without events is taken off, so
// only the events remain.
constexpr std::uint64_t loop_events = 10000;
constexpr char unclaimed_event = 'X';                     // no handler's code
constexpr std::string_view unclaimed_object = "NINGUEM";  // no handler's object

// The quiet stand-ins first; the front-end and the catalogue, with the rest
// of the production modules, behind them.
void use_quiet_tree() { modcall::set_module_root(BENCH_MODULE_TREE ":" APP_MODULE_TREE); }

// The benchmark's own way to SCRRUN, for its script and its direct calls.
modcall::CallTableEntry scrrun_entry;

// Every dialogue from now on: `events` times the event on the object, then
// "F" with the same event.
void script_dialogue(char event, std::string_view object, std::uint64_t events) {
  ScreenControl control;
  ScreenData data;
  ScreenExtra extra;
  app::fill_spaces(control);
  app::fill_spaces(data);
  app::fill_spaces(extra);
  control.sc_action.set("Q");
  data.event_code.bytes[0] = event;
  data.object_name.set(object);
  data.status_code.set(events);
  outside::Scrrun::call(scrrun_entry, control, data, extra);
}

// One whole entry: start-up, the scripted dialogue, shutdown.
void front_end_entry(benchmark::State& state, char event, std::string_view object,
                     std::uint64_t events) {
  use_quiet_tree();
  script_dialogue(event, object, events);
  modcall::CallTableEntry entry{};
  app::CommonArea area;
  app::fill_spaces(area);  // no serial number handed over, the screen set continued
  app::CtxWord word_1{}, word_2{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(Kstp2210::call(entry, area, word_1, word_2));
    benchmark::ClobberMemory();
  }
}

void entry_without_events(benchmark::State& state) {
  front_end_entry(state, unclaimed_event, "", 0);
}
void entry_with_unclaimed_events(benchmark::State& state) {
  front_end_entry(state, unclaimed_event, "", loop_events);
}
void entry_with_unclaimed_objects(benchmark::State& state) {
  front_end_entry(state, 'C', unclaimed_object, loop_events);
}

// The stand-in alone: the same number of calls through the run-time, with
// blocks as the front-end passes them, continuing its screen set.
void scrrun_alone(benchmark::State& state) {
  use_quiet_tree();
  script_dialogue(unclaimed_event, "", loop_events);
  static ScreenControl control;
  static ScreenData data;
  static ScreenExtra extra;
  app::fill_spaces(control);
  app::fill_spaces(data);
  app::fill_spaces(extra);
  control.sc_action.set("C");
  for (auto _ : state) {
    for (std::uint64_t i = 0; i < loop_events; ++i)
      benchmark::DoNotOptimize(outside::Scrrun::call(scrrun_entry, control, data, extra));
    benchmark::ClobberMemory();
  }
}

// ---- the window's form shown again unchanged against the compare ----

// The window's screen set, as the build lays it out beside the modules.
const scrrun::ScreenSet& window_set() {
  static const auto set = scrrun::load_screen_set(APP_MODULE_TREE "/PGMS/KST/KSTP2210.toml");
  if (!set) throw std::runtime_error(set.error());
  return *set;
}

struct ShownWindow {
  scrrun::ScreenData data;
  scrrun::ScreenData copy;
  scrrun::Dialogue dialogue{window_set()};
  ShownWindow() {
    app::fill_spaces(data);
    data.status_code.set(0);
    data.option_count.set(9);
    data.serial_no.set("KS23E00210044");
    dialogue.take_up(data);
    copy = data;
  }
};

void form_unchanged(benchmark::State& state) {
  static ShownWindow w;
  scrrun::WindowForm kept;
  (void)kept.of(w.data, w.dialogue);
  for (auto _ : state) benchmark::DoNotOptimize(&kept.of(w.data, w.dialogue));
}

// What an unchanged form must cost at least: one look at what it shows.
void form_compare(benchmark::State& state) {
  static ShownWindow w;
  for (auto _ : state) {
    benchmark::DoNotOptimize(app::bytes_of(w.data) == app::bytes_of(w.copy) &&
                             w.dialogue.message().empty());
    benchmark::ClobberMemory();
  }
}

// ---- a run that only quits against a C++ program that only prints ----

// The processor time of a process that has ended, in nanoseconds.
double used_ns(const rusage& used) {
  const auto ns = [](const timeval& t) { return t.tv_sec * 1e9 + t.tv_usec * 1e3; };
  return ns(used.ru_utime) + ns(used.ru_stime);
}

// Runs the program to its end, its output thrown away; what counts is the
// program's own processor time ("child_ns" a run), not the benchmark's,
// which only waits.
void run_program(benchmark::State& state, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  double child_ns = 0;
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    rusage used{};
    if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0 ||
        wait4(pid, &status, 0, &used) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the program did not run to a normal end");
      break;
    }
    child_ns += used_ns(used);
  }
  posix_spawn_file_actions_destroy(&quiet);
  state.counters["child_ns"] = benchmark::Counter(child_ns, benchmark::Counter::kAvgIterations);
}

// A script that only quits, written once per run of the benchmark.
const std::string& quit_script() {
  static const std::string script = [] {
    std::string file = "/tmp/foundation-bench-quit-" + std::to_string(getpid()) + ".script";
    if (FILE* f = std::fopen(file.c_str(), "w")) {
      std::fputs("quit\n", f);
      std::fclose(f);
    }
    return file;
  }();
  return script;
}

void start_and_quit(benchmark::State& state) {
  run_program(state, {CONSULTA_PATH, "--script", quit_script()});
}

void plain_start(benchmark::State& state) { run_program(state, {HELLO_PATH}); }

// The same two as callgrind counts them, where valgrind is installed: what
// a start costs whatever else the machine is doing, and the figure of the
// target (at most 2.5 M instructions).
std::optional<double> start_instructions, hello_instructions;

void start_counted(benchmark::State& state) {
  if (!bench::have_valgrind()) return state.SkipWithError("no valgrind");
  for (auto _ : state) {
    start_instructions = bench::instructions({CONSULTA_PATH, "--script", quit_script()});
    hello_instructions = bench::instructions({HELLO_PATH});
  }
  if (!start_instructions || !hello_instructions)
    return state.SkipWithError("callgrind did not run");
  state.counters["start_Minstr"] = *start_instructions / 1e6;
  state.counters["hello_Minstr"] = *hello_instructions / 1e6;
}

BENCHMARK(literal_call);
BENCHMARK(direct_call);
BENCHMARK(catalogue_list);
BENCHMARK(plain_copy);
BENCHMARK(catalogue_find);
BENCHMARK(compare_loop);
BENCHMARK(path_call_and_unload);
BENCHMARK(raw_dlopen);
BENCHMARK(entry_without_events);
BENCHMARK(entry_with_unclaimed_events);
BENCHMARK(entry_with_unclaimed_objects);
BENCHMARK(scrrun_alone);
BENCHMARK(form_unchanged);
BENCHMARK(form_compare);
BENCHMARK(start_and_quit)->Iterations(50);
BENCHMARK(plain_start)->Iterations(50);
BENCHMARK(start_counted)->Iterations(1)->Repetitions(1);

// Keeps the median repetition of each benchmark by CPU time: on a shared
// machine single repetitions stray both ways.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times_[run.run_name.function_name].push_back(own_time(run));
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratio(const std::string& of, const std::string& to, double target = 0) const {
    const auto a = times_.find(of), b = times_.find(to);
    if (a == times_.end() || b == times_.end()) return;
    report("ratio " + of + "/" + to, median(a->second) / median(b->second), target);
  }

  // What a run measures: a program's own time where it ran one.
  static double own_time(const Run& run) {
    const auto child = run.counters.find("child_ns");
    return child != run.counters.end() ? child->second.value : run.GetAdjustedCPUTime();
  }

  static void report(const std::string& what, double ratio, double target) {
    std::printf("%s = %.2f", what.c_str(), ratio);
    if (target > 0)
      std::printf("  (target at most %.2f: %s)", target, ratio <= target ? "met" : "MISSED");
    std::printf("\n");
  }

  // An event that loads nothing: at most 150 instructions beyond the
  // stand-in's own 92 per call.
  static constexpr double event_floor = (92.0 + 150.0) / 92.0;

  // Per event of the loop: an entry with loop_events events less one with
  // none, so that start-up and shutdown drop out, beside the stand-in's
  // own calls; the front-end's part is what remains.
  void print_per_event() const {
    const double without = median_of("entry_without_events");
    const double scrrun = median_of("scrrun_alone") / loop_events;
    if (without < 0 || scrrun < 0) return;
    std::printf("entry without events: %.0f ns\n", without);
    std::printf("per event: SCRRUN stand-in alone %.2f ns\n", scrrun);
    for (const char* name : {"entry_with_unclaimed_events", "entry_with_unclaimed_objects"}) {
      const double with = median_of(name);
      if (with < 0) continue;
      const double event = (with - without) / loop_events;
      std::printf("per event: %s %.2f ns, of which the front-end's own %.2f ns\n", name, event,
                  event - scrrun);
      report(std::string("ratio ") + name + " per event/scrrun_alone per call", event / scrrun,
             event_floor);
    }
  }

 private:
  // The median time of a benchmark, in nanoseconds; -1 when it did not run.
  double median_of(const std::string& name) const {
    const auto t = times_.find(name);
    return t == times_.end() ? -1 : median(t->second);
  }

  static double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  }

  std::map<std::string, std::vector<double>> times_;
};

// Address-space randomisation moves the modules, the stack and the storage
// from one run to the next, which alone moves the ratio of two 14-argument
// calls by a third. The benchmark runs itself again in one fixed layout so
// that runs can be compared; where that is refused it goes on as it is.
void run_in_a_fixed_layout(char** argv) {
  const int persona = personality(0xffffffff);
  if (persona == -1 || (persona & ADDR_NO_RANDOMIZE) != 0) return;
  if (personality(static_cast<unsigned long>(persona) | ADDR_NO_RANDOMIZE) == -1) return;
  execv("/proc/self/exe", argv);
}

}  // namespace

int main(int argc, char** argv) {
  run_in_a_fixed_layout(argv);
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
  collector.print_ratio("catalogue_list", "plain_copy", 1.2);
  // At the floor: a find costs no more than its nine compares, a path call
  // and its unload a tenth more than the plain loader's cycle, a form shown
  // again unchanged little more than the compare of what it shows, and a
  // process that quits 2.5 M instructions, beside a C++ program's (its
  // processor time is given beside the other's too, with no target: it
  // holds the kernel's mapping of every file, which no count of
  // instructions sees).
  collector.print_ratio("catalogue_find", "compare_loop", 1.0);
  collector.print_ratio("path_call_and_unload", "raw_dlopen", 1.1);
  collector.print_per_event();
  collector.print_ratio("form_unchanged", "form_compare", 1.2);
  collector.print_ratio("start_and_quit", "plain_start");
  if (start_instructions && hello_instructions)
    Collector::report("ratio start instructions/plain start instructions",
                      *start_instructions / *hello_instructions, 2.5e6 / *hello_instructions);
  benchmark::Shutdown();
  return 0;
}
