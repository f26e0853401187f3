// The test program's operator new and delete replace the library's for the
// whole process, modules included (tests/support/replace_new.cpp), and
// report every allocation to the program's own counter.
#pragma once

namespace support {

// Defined by each test program that links replace_new.cpp.
void allocation_seen() noexcept;

}  // namespace support
