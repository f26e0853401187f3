// SCRRUN for the benchmark of the front-end's event loop: every dialogue is
// a set number of events that no handler acts on, then "F". It keeps no
// record and allocates nothing, so what a call costs is the call and a few
// stores into SCREEN-DATA.
//
// A call with "Q" in SC-ACTION, which the front-end never sends, sets the
// script instead: the EVENT-CODE and OBJECT-NAME that the data block carries,
// returned as many times in every dialogue as STATUS-CODE says.
#include <cstdint>

#include "modcall/field.h"
#include "modcall/module_call.h"
#include "modcall/outside/scrrun.h"

namespace {

using Data = outside::ScreenData;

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
    d.end_flag.set(outside::end_of_dialogue);
    events_left = script.events;  // for the next dialogue
  }
}

}  // namespace

MODCALL_SERVE(SCRRUN, 3, outside::Scrrun,
              [](outside::ScreenControl& control, outside::ScreenData& d, outside::ScreenExtra&) {
                if (control.sc_action.bytes[0] == 'Q')
                  set_script(d);
                else
                  next_event(d);
              })
