// A library of the project that another one loads only when it is first
// needed (the terminal, the PostgreSQL client), found the way the dynamic
// loader finds one through $ORIGIN: in the folder of the loading library's
// own file, never through the environment or the library path.
#pragma once

#include "modcall/result.h"

namespace modcall {

// The entry `entry` of the library `file`, from the folder of the file that
// holds `own` (a function of the loading library). The library stays loaded
// for the life of the process. The failure is the loader's own words.
[[nodiscard]] app::Result<void*> entry_beside(const void* own, const char* file, const char* entry);

// The same from the folder of the run-time's own file, where the libraries
// that every module of a process shares sit (the data library): for a
// module, which lies elsewhere in the tree, to load one only when it first
// needs it.
[[nodiscard]] app::Result<void*> entry_beside_runtime(const char* file, const char* entry);

}  // namespace modcall
