// Any host can have its screens served to a browser: APP_SCREEN_WEB=
// [ADDRESS:]PORT serves them as `consulta --web` does, and
// APP_SCREEN_WEB=stdio speaks the page's messages on standard input and
// output, for a server that starts one process for each browser.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/screen/web.h"

namespace appscreen {

std::unique_ptr<Backend> web_from_environment() {
  const char* where = std::getenv("APP_SCREEN_WEB");
  if (where == nullptr || *where == '\0') return nullptr;
  if (std::string_view(where) == "stdio")
    return web::backend(web::stdio_channel(), web::grace_from_environment());
  auto channel = web::listen(where);
  if (!channel) {
    std::fprintf(stderr, "APP_SCREEN_WEB: %s\n", channel.error().c_str());
    return nullptr;
  }
  return web::backend(std::move(*channel), web::grace_from_environment());
}

}  // namespace appscreen
