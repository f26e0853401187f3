// A screen set's compiled form, FILE.toml.compiled beside FILE.toml: the set
// as the loader read and checked it from the file, written by cereal, with
// the exact text it was read from. The build makes one for every set it
// ships, so that a start reads its window without parsing TOML, which costs
// it more than all the rest of the set's reading. load_screen_set takes a
// compiled form only while the file beside it holds that same text, and
// reads the file itself otherwise: an edited set shows at once, a set that
// has none works, and a form that is damaged or of another format is
// passed over. Nothing writes one at run time, as the installed module tree
// is read-only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "modcall/result.h"
#include "platform/scrrun/screen_set.h"

namespace scrrun {

// What the name of a set's file is followed by in the name of its compiled
// form.
inline constexpr std::string_view compiled_ending = ".compiled";

// The compiled form of `set`, read and checked from `text`.
[[nodiscard]] std::string compiled_form(const ScreenSet& set, std::string_view text);

// The set that a compiled form holds, when it was made from `text`; nothing
// when it was made from another text, is of another format or is damaged.
[[nodiscard]] std::optional<ScreenSet> from_compiled_form(std::string_view compiled,
                                                          std::string_view text);

// Writes the compiled form of the set in the file `set_path` to
// `compiled_path`, for the build; what is wrong with the set is said as
// load_screen_set says it.
[[nodiscard]] app::Result<> compile_screen_set(const std::string& set_path,
                                               const std::string& compiled_path);

}  // namespace scrrun
