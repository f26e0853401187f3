// The validator's rules.
#pragma once

#include <cstdint>

#include "platform/kst/sample_data.h"

namespace kst {

// STATUS-CODE for a serial number, with its details when it is "00000" and
// blank details otherwise, so that a rejected number never shows the details
// of the one before it. The sample data is read only for a well-formed
// number.
[[nodiscard]] std::uint64_t validate_serial(const Chars<15>& serial_no, SerialDetails& details);

}  // namespace kst
