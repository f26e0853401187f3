// The web server library's entry, which the screen service looks up by name.
#include "platform/screen/web_server_library.h"

extern "C" void appscreen_listen(std::string_view where, appscreen::web::Listening* listening) {
  *listening = appscreen::web::listen_here(where);
}
