// The reader of a set's TOML is a library of its own beside the run-time
// (CMakeLists.txt), loaded the first time a set has no current compiled
// form: a start that reads the form never maps the parser, nor binds what it
// needs of the standard library. This is what both ends know of it: its one
// entry.
#pragma once

#include <string>
#include <string_view>

#include "modcall/result.h"
#include "platform/scrrun/screen_set.h"

namespace scrrun {

// The name of the entry declared below, which the loader looks up.
inline constexpr const char* toml_entry_name = "scrrun_parse_screen_set";

// parse_screen_set as the library does it, in that library alone.
[[nodiscard]] app::Result<ScreenSet> parse_toml(std::string_view text, const std::string& path);

}  // namespace scrrun

// parse_screen_set's answer, in `set`: the library's one export.
extern "C" void scrrun_parse_screen_set(std::string_view text, const std::string& path,
                                        app::Result<scrrun::ScreenSet>* set);
