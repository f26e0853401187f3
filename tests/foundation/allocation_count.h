// Counts the allocations made through operator new anywhere in the process,
// modules included: the test program's operator new replaces the library's.
#pragma once

#include <cstddef>

namespace foundation {

std::size_t allocations() noexcept;

}  // namespace foundation
