// Apart from the rest of the terminal code: term.h defines macros named
// after every capability, which clash with ordinary names.
#include "platform/screen/terminal_type.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

namespace appscreen {

app::Result<std::string> drawable_terminal_type(int fd) {
  const char* const type = std::getenv("TERM");
  const std::string name = type != nullptr && *type != '\0' ? type : "unknown";
  int found = 0;
  if (setupterm(name.c_str(), fd, &found) != OK)
    return app::Failure{"the terminal type \"" + name + "\" (TERM) is not known here"};
  const char* const move_to = tigetstr("cup");
  // terminfo's mark for a capability that is not a string.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  const bool moves = move_to != nullptr && move_to != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!moves)
    return app::Failure{"the terminal type \"" + name +
                        "\" (TERM) cannot move the cursor, so it cannot show the window"};
  return name;
}

}  // namespace appscreen
