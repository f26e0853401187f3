// The terminal library's entry, which the screen service looks up by name.
#include "platform/screen/terminal_library.h"

extern "C" void appscreen_start_terminal(appscreen::StartedTerminal* started) {
  *started = appscreen::start_terminal();
}
