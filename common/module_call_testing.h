// For tests only: what a test needs of the run-time to start from a process
// in which no module is loaded.
#pragma once

namespace modcall::testing {

// Unloads every loaded module, whatever root it came from, as an unload by
// name would; every handle to them goes stale.
void unload_all() noexcept;

}  // namespace modcall::testing
