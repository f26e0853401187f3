/*
 * Matches the path exactly against a few fixed names and returns a pointer to a function-local
 * static, which callers may keep and must not free.
 */
#include "platform/screen/web_page.h"

#include "web_page_files.h"

namespace appscreen::web {

const Asset* page_asset(std::string_view path) {
  static const Asset page{"text/html; charset=utf-8", page_index_html};
  static const Asset script{"text/javascript; charset=utf-8", page_app_js};
  static const Asset style{"text/css; charset=utf-8", page_app_css};
  if (path.empty() || path == "index.html") return &page;
  if (path == "app.js") return &script;
  if (path == "app.css") return &style;
  return nullptr;
}

}  // namespace appscreen::web
