/*
 * Holds the process-wide count that the hook raises and tests compare before and after.
 */
#include "allocation_count.h"

#include "tests/support/replace_new.h"

namespace {
std::size_t count = 0;
}

void support::allocation_seen() noexcept { ++count; }

namespace foundation {
std::size_t allocations() noexcept { return count; }
}  // namespace foundation
