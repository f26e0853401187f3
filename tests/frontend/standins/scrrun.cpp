// SCRRUN: plays the test's screen returns one per call. With none left it
// returns no event and ends the dialogue, as a manager that cannot go on
// must, so a test whose script is spent never spins.
#include <string>

#include "harness/standin.h"
#include "modcall/outside/scrrun.h"

namespace {

void play(outside::ScreenControl& control, outside::ScreenData& data) {
  auto& returns = recorder::script().screen;
  if (returns.empty()) {
    data.event_code.set(" ");
    data.end_flag.set("F");
    recorder::note("out of script: F");
    return;
  }
  const recorder::ScreenReturn r = std::move(returns.front());
  returns.pop_front();
  data.event_code.bytes[0] = r.event;
  data.object_name.set(r.object);
  data.end_flag.bytes[0] = r.end_flag;
  recorder::apply(r.data, &data, sizeof data);
  recorder::apply(r.control, &control, sizeof control);
  if (r.count_allocations) recorder::start_counting();
  std::string what = {r.event, ' '};
  what += r.object;
  if (r.end_flag != ' ') what += std::string(" end ") + r.end_flag;
  recorder::note(what);
}

}  // namespace

MODCALL_SERVE(SCRRUN, 3, outside::Scrrun,
              standin::recording("SCRRUN", [](outside::ScreenControl& c, outside::ScreenData& d,
                                              outside::ScreenExtra&) { play(c, d); }))
