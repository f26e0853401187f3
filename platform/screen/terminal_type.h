// Whether the terminal type can show the window, read from its terminfo
// description before curses starts, so that nothing is sent to a terminal
// that cannot draw.
#pragma once

#include <string>

#include "modcall/result.h"

namespace appscreen {

// The type named by TERM for the terminal on `fd` ("unknown" when TERM is
// unset or empty), or why the window cannot be drawn on it.
[[nodiscard]] app::Result<std::string> drawable_terminal_type(int fd);

}  // namespace appscreen
