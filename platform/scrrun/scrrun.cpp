// SCRRUN, the screen-set manager: serves the screen set "PGMS\KST\KSTP2210"
// on the terminal or from a script, and returns on every event the window
// hands to the program.
#include <cstdio>

#include "modcall/cp1252.h"
#include "modcall/outside/scrrun.h"
#include "modcall/appscreen/screen.h"
#include "platform/scrrun/actions.h"
#include "platform/scrrun/dialogue.h"
#include "platform/scrrun/window.h"

namespace {

// Live as long as the module, which nobody unloads.
scrrun::Dialogue dialogue;
scrrun::WindowForm window;

// Declared as the module is loaded, for a script that the environment chose:
// it reads the window's actions before the window is first shown.
const struct DeclareWindowActions {
  DeclareWindowActions() { appscreen::declare_actions(scrrun::window_actions); }
} declare_window_actions;

// The dialogue cannot go on: the program's loop ends on "F".
void end_dialogue(scrrun::ScreenData& data) {
  data.event_code.set(" ");
  data.end_flag.set("F");
}

void serve(outside::ScreenControl& control, outside::ScreenData& data, outside::ScreenExtra&) {
  if (!scrrun::serves(control)) {
    std::fprintf(stderr, "SCRRUN: no screen set \"%s\" here; this one serves only \"%.*s\"\n",
                 cp1252::to_utf8(control.sc_set_name.trimmed()).c_str(),
                 static_cast<int>(outside::own_screen_set.size()), outside::own_screen_set.data());
    return end_dialogue(data);
  }
  if (!appscreen::available()) {
    std::fputs(
        "SCRRUN: no terminal to show the window on (standard input and output must be a "
        "terminal, or give a script)\n",
        stderr);
    return end_dialogue(data);
  }
  if (dialogue.take_up(data)) return;
  while (!dialogue.run(data)) dialogue.take(appscreen::next_input(window.of(data, dialogue)));
  // The user has left the window: whatever the host prints now shows normally.
  if (data.end_flag.equals("F")) appscreen::suspend();
}

}  // namespace

// SCREEN-EXTRA is never looked at.
MODCALL_SERVE(SCRRUN, 3, outside::Scrrun, serve)
