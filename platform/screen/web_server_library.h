// The web back-end's server (Boost.Asio and Boost.Beast) is a library of its
// own beside the screen service, loaded the first time the window is served
// to a browser, so that a process that plays a script or takes the terminal
// never maps it. This is what both ends know of it: its file and its one
// entry.
#pragma once

#include <memory>
#include <string_view>

#include "modcall/result.h"
#include "platform/screen/web.h"

namespace appscreen::web {

using Listening = app::Result<std::unique_ptr<Channel>>;

// The name of the entry declared below, which the loader looks up.
inline constexpr const char* server_entry_name = "appscreen_listen";

// listen as the server library does it, in that library alone.
[[nodiscard]] Listening listen_here(std::string_view where);

}  // namespace appscreen::web

// listen_here's answer, in `listening`: the library's one export (in the
// folder that holds the screen service's own file).
extern "C" void appscreen_listen(std::string_view where, appscreen::web::Listening* listening);
