// The reader of consulta --check-screen-set: the window's own reading of a
// screen set (TOML, or its compiled form), in a library of its own in the
// module tree that consulta loads only for that option. Linked into
// consulta, it would be most of the program, and every start would pay for
// relocating it.
#pragma once

#include <optional>
#include <string>

// What the window would say of the screen-set file at `path`: nothing when
// the set is good.
extern "C" void consulta_read_screen_set(const std::string* path, std::optional<std::string>* said);

namespace host {

// The name consulta finds the reader's entry by.
inline constexpr const char* screen_set_reader_entry = "consulta_read_screen_set";

}  // namespace host
