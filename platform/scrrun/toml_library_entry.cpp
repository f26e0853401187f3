// The TOML library's entry, which the loader looks up by name.
#include "platform/scrrun/toml_library.h"

extern "C" void scrrun_parse_screen_set(std::string_view text, const std::string& path,
                                        app::Result<scrrun::ScreenSet>* set) {
  *set = scrrun::parse_toml(text, path);
}
