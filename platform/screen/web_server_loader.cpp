// Loads the web server library from beside the screen service's own file.
#include "common/library_beside.h"
#include "platform/screen/web_server_library.h"

namespace appscreen::web {
namespace {

using Entry = decltype(&appscreen_listen);

// Its server may be listening until the process ends, so it is never
// unloaded.
app::Result<Entry> load_entry() {
  const auto entry =
      modcall::entry_beside(reinterpret_cast<void*>(&listen), APP_WEB_LIBRARY, server_entry_name);
  if (!entry) return app::Failure{"the browser cannot be served: " + entry.error()};
  return reinterpret_cast<Entry>(*entry);
}

}  // namespace

Listening listen(std::string_view where) {
  static const app::Result<Entry> entry = load_entry();
  if (!entry) return app::Failure{entry.error()};
  Listening listening = app::Failure{""};
  (*entry)(where, &listening);
  return listening;
}

}  // namespace appscreen::web
