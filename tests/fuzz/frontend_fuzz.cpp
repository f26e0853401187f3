// The front-end KSTP2210 with every module it calls played by a recording
// stand-in whose answers come from the input: the screen set's events and
// what it leaves in the screen blocks, the registry's status and path
// (hostile paths among them), the validator's and the message module's
// answers, what a launched module writes into its area, and the return
// codes. After every run of the entry: the caller's COMMON-AREA changed at
// byte 94 alone and only from "S" to "N", the two words did not change, the
// lock release RLSK0417 was the last call and its return code is the
// entry's, and no file was loaded from outside the module roots. The
// front-end stays loaded from one input to the next, as it does for an
// application that calls it again, since libFuzzer cannot have an
// instrumented library unloaded.
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/module_call_testing.h"
#include "harness/recorder.h"
#include "modcall/common_area.h"
#include "modcall/module_call.h"
#include "modcall/outside/kstp2210.h"
#include "modcall/outside/screen_control.h"
#include "modcall/outside/screen_data.h"

namespace {

// Reads the input as a tape; once spent it gives zeros.
class Tape {
 public:
  Tape(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  [[nodiscard]] bool spent() const { return next_ >= size_; }
  std::uint8_t byte() { return next_ < size_ ? data_[next_++] : 0; }
  std::size_t below(std::size_t n) { return byte() % n; }
  std::string bytes(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(byte());
    return s;
  }
  template <std::size_t N>
  std::string_view pick(const std::string_view (&from)[N]) {
    return from[below(N)];
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
};

constexpr std::string_view events[] = {"C", "P", "R", "H", "A", "E", "X", " "};
constexpr std::string_view objects[] = {
    "NUMERO-SERIE", "OPCAO-CONSULTA", "PRIO-MATRICULA", "WIN-KSTP2210",
    "WIN-KSTP2211", "SOBRE",          "PRINCIPAL",      "",
    "win-kstp2210"};
constexpr std::string_view statuses[] = {"00000", "00000", "00000", "00001", "00255", "99999"};
// Not the catalogue: its unload after the skipped launch would take its
// coverage counters away from libFuzzer.
constexpr std::string_view paths[] = {"",
                                      "PGMS\\KST\\KSTP2239.DLL",
                                      "PGMS\\KST\\KSTP2211.DLL",
                                      "PGMS\\KST\\KSTP2233.DLL",
                                      "PGMS\\KST\\KSTP9999.DLL",
                                      "SCRRUN",
                                      "PGMS\\UTNOTICE.DLL",
                                      "PGMS\\KST\\KSTV2210.DLL",
                                      "PGMS\\KST\\KSTP2210.DLL",
                                      "..\\test-modules\\PGMS\\KST\\KSTP2239.DLL",
                                      "/etc/passwd",
                                      "PGMS\\UTBUSY.DLL"};
// Arguments a stand-in may have the input write into: module, argument
// (from 1), width.
struct Target {
  std::string_view module;
  std::size_t arg;
  std::size_t width;
};
constexpr Target targets[] = {
    {"KSTV2210", 13, 5},  {"KSTV2210", 2, 15}, {"UTNOTICE", 2, 62}, {"KSTP2211", 1, 415},
    {"KSTP2239", 1, 415}, {"UTGETDAT", 1, 21}, {"LSTP0870", 2, 2},  {"LSTP0870", 5, 8},
    {"LSTP0870", 7, 2},   {"SCRRUN", 1, 400},  {"UTCTXHLP", 2, 18}, {"UTABOUT", 2, 8},
};
constexpr std::string_view rc_modules[] = {"RLSK0417", "UTTASKRG", "SCRRUN",
                                           "KSTV2210", "KSTP2239", "UTNOTICE"};

recorder::Write write_into(Tape& t, std::size_t width) {
  const std::size_t length = 1 + t.below(16);
  const std::size_t offset = t.below(width - (length < width ? length : width) + 1);
  return {offset, t.bytes(length < width ? length : width)};
}

void play(Tape& t) {
  recorder::Script& s = recorder::script();
  while (!t.spent()) {
    switch (t.below(5)) {
      case 0:
      case 1: {
        recorder::ScreenReturn r;
        r.event = t.pick(events)[0];
        r.object = t.pick(objects);
        if (t.below(8) == 0) r.end_flag = 'F';
        for (std::size_t n = t.below(3); n > 0; --n)
          r.data.push_back(write_into(t, sizeof(outside::ScreenData)));
        if (t.below(4) == 0) r.control.push_back(write_into(t, sizeof(outside::ScreenControl)));
        s.screen.push_back(std::move(r));
        break;
      }
      case 2:
        s.registry.push_back({std::string(t.pick(statuses)), std::string(t.pick(paths))});
        break;
      case 3: {
        const Target& target = targets[t.below(std::size(targets))];
        s.writes.push_back({std::string(target.module), target.arg, write_into(t, target.width)});
        break;
      }
      case 4:
        s.return_codes[std::string(t.pick(rc_modules))] =
            static_cast<std::int32_t>(t.byte() | (t.byte() << 8) | (t.byte() << 16));
        break;
    }
  }
}

// The roots every loaded module must come from.
constexpr std::string_view roots[] = {APP_TEST_MODULE_TREE, APP_MODULE_TREE};

bool from_outside_the_roots() {
  return dl_iterate_phdr(
             [](dl_phdr_info* info, std::size_t, void*) {
               const std::string_view name = info->dlpi_name;
               if (name.find("/PGMS/") == std::string_view::npos && !name.ends_with("/SCRRUN.so"))
                 return 0;
               for (const auto root : roots)
                 if (name.starts_with(root) && name[root.size()] == '/') return 0;
               return 1;
             },
             nullptr) != 0;
}

app::CommonArea caller_area(Tape& t) {
  app::CommonArea area;
  std::memset(&area, ' ', sizeof area);
  area.ca_program_path.set("PGMS\\KST\\KSTP2210.DLL");
  area.ca_level.set(std::string(1, static_cast<char>('0' + t.below(10))));
  area.ca_new_set.set(t.below(2) ? "S" : "N");
  if (t.below(2)) {
    area.ca_param_flag.set("1");
    area.ca_param_data.set(t.bytes(15));
  }
  return area;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  modcall::set_module_root(std::string(APP_TEST_MODULE_TREE) + ":" + APP_MODULE_TREE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Tape tape(data, size);
  recorder::reset();
  app::CommonArea area = caller_area(tape);
  app::CtxWord word_1, word_2;
  word_1.set(static_cast<std::int32_t>(tape.byte()) - 100);
  word_2.set(-2002);
  play(tape);
  const app::CommonArea area_before = area;
  const app::CtxWord words_before[] = {word_1, word_2};

  modcall::CallTableEntry entry{};
  const modcall::ReturnCode rc = outside::Kstp2210::call(entry, area, word_1, word_2);

  const auto* now = reinterpret_cast<const unsigned char*>(&area);
  const auto* was = reinterpret_cast<const unsigned char*>(&area_before);
  for (std::size_t i = 0; i < sizeof area; ++i)
    if (now[i] != was[i] && !(i == 94 && was[i] == 'S' && now[i] == 'N')) std::abort();
  if (std::memcmp(&word_1, &words_before[0], 4) != 0 ||
      std::memcmp(&word_2, &words_before[1], 4) != 0)
    std::abort();
  const auto& record = recorder::record();
  const recorder::Entry* last = nullptr;
  for (const auto& e : record)
    if (e.kind == recorder::Entry::Kind::call) last = &e;
  if (last == nullptr || last->module != "RLSK0417" ||
      static_cast<modcall::ReturnCode>(last->returned) != rc)
    std::abort();
  if (from_outside_the_roots()) std::abort();
  return 0;
}
