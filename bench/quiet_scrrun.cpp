// SCRRUN for the benchmark of the front-end's event loop: every dialogue is
// a set number of events that no handler acts on, then "F". It keeps no
// record and allocates nothing, so what a call costs is the call and a few
// stores into SCREEN-DATA.
//
// A call with "Q" in SC-ACTION, which the front-end never sends, sets the
// script instead: the EVENT-CODE and OBJECT-NAME that the data block carries,
// returned as many times in every dialogue as STATUS-CODE says.
#include <cstdint>
#include <tuple>

#include "common/field.h"
#include "common/module_call.h"
#include "outside/scrrun.h"

namespace {

using Params = outside::Scrrun::Params;
using Control = std::tuple_element_t<0, Params>;
using Data = std::tuple_element_t<1, Params>;

struct Script {
  app::Chars<1> event_code;
  app::Chars<18> object_name;
  std::uint64_t events;  // in every dialogue, before the "F"
};

Script script;
std::uint64_t events_left;  // of the dialogue under way

void set_script(const Data& d) {
  script = {d.event_code, d.object_name, d.status_code.value()};
  events_left = script.events;
}

void next_event(Data& d) {
  d.event_code = script.event_code;
  d.object_name = script.object_name;
  if (events_left > 0) {
    --events_left;
    d.end_flag.set(" ");
  } else {
    d.end_flag.set("F");
    events_left = script.events;  // for the next dialogue
  }
}

}  // namespace

MODCALL_ENTRY SCRRUN(void* control, void* data, void*) {
  static_assert(std::tuple_size_v<Params> == 3, "the entry takes one pointer per declared field");
  Data& d = *static_cast<Data*>(data);
  if (static_cast<const Control*>(control)->sc_action.bytes[0] == 'Q')
    set_script(d);
  else
    next_event(d);
  return 0;
}
