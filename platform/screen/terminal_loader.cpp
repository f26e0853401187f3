// Loads the terminal library from beside the screen service's own file.
#include "common/library_beside.h"
#include "platform/screen/terminal_library.h"

namespace appscreen {
namespace {

using Entry = decltype(&appscreen_start_terminal);

// Whatever ends the process gives the terminal back through this library,
// so it is never unloaded.
app::Result<Entry> load_entry() {
  const auto entry = modcall::entry_beside(reinterpret_cast<void*>(&start_terminal_from_library),
                                           APP_TERMINAL_LIBRARY, terminal_entry_name);
  if (!entry) return app::Failure{"the terminal cannot be used: " + entry.error()};
  return reinterpret_cast<Entry>(*entry);
}

}  // namespace

StartedTerminal start_terminal_from_library() {
  static const app::Result<Entry> entry = load_entry();
  if (!entry) return app::Failure{entry.error()};
  StartedTerminal started = app::Failure{""};
  (*entry)(&started);
  return started;
}

}  // namespace appscreen
