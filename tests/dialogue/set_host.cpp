// A program that serves the screen set named on its command line through
// SCRRUN alone, as any module of the application would: it starts the
// set, calls SCRRUN until the set ends, and prints every event handed over
// ("EVENT C CODIGO"), so that a test sees the dialogue of any set at work.
// A second argument gives the status of every event's answer. Its record
// is its own, as a module's would be: the head and 6 bytes.
//
//   set_host SET-NAME SCRIPT [STATUS]
#include <cstdio>
#include <cstdlib>

#include "modcall/appscreen/screen.h"
#include "modcall/outside/scrrun.h"
#include "platform/scrrun/actions.h"

namespace {

struct HostData {
  outside::ScreenHead head;
  app::Chars<6> code;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  if (!appscreen::use_script(argv[2], scrrun::control_actions,
                             appscreen::UnknownWords::check_when_met))
    return 2;
  outside::ScreenControl control;
  app::fill_spaces(control);
  control.sc_action.set(outside::start_set);
  control.sc_set_name.set(argv[1]);
  HostData record;
  app::fill_spaces(record);
  outside::ScreenHead& head = record.head;
  outside::start_head(head);
  outside::ScreenExtra extra;
  app::fill_spaces(extra);
  const unsigned status = argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 0;
  modcall::CallTableEntry entry{};
  while (!head.end_flag.equals(outside::end_of_dialogue)) {
    (void)outside::ScrrunFor<HostData>::call(entry, control, record, extra);
    std::printf("EVENT %c %.*s%s\n", head.event_code.bytes[0],
                static_cast<int>(head.object_name.trimmed().size()),
                head.object_name.trimmed().data(),
                head.end_flag.equals(outside::end_of_dialogue) ? " END" : "");
    head.status_code.set(status);
    head.msg_text.set("Recusado");
  }
  appscreen::finish();
}
