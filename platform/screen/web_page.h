// The page the web back-end serves, built into the library from page/:
// nothing of it is read from disk at run time.
#pragma once

#include <string_view>

namespace appscreen::web {

struct Asset {
  std::string_view type;  // its Content-Type
  std::string_view content;
};

// The file of the page at `path` below the token ("" is the page itself);
// nothing for any other path.
[[nodiscard]] const Asset* page_asset(std::string_view path);

}  // namespace appscreen::web
