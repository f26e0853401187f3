// The terminal back-end is a library of its own beside the screen service,
// loaded the first time the terminal is started, so that a process that
// plays a script or serves the browser never maps curses. This is what both
// ends know of it: its file and its one entry.
#pragma once

#include <memory>

#include "modcall/result.h"
#include "platform/screen/backend.h"

namespace appscreen {

using StartedTerminal = app::Result<std::unique_ptr<Backend>>;

// start_terminal's answer, in `started`: the library's one export (in the
// folder that holds the screen service's own file).
extern "C" void appscreen_start_terminal(StartedTerminal* started);
inline constexpr const char* terminal_entry_name = "appscreen_start_terminal";

// start_terminal, from the terminal library, loaded on the first call and
// kept for the life of the process; the reason when it cannot be loaded.
[[nodiscard]] StartedTerminal start_terminal_from_library();

}  // namespace appscreen
