// The validator's rules.
#pragma once

#include <cstdint>

#include "platform/kst/serial_details.h"

namespace kst {

// STATUS-CODE for a serial number, with its details when it is "00000" and
// blank details otherwise, so that a rejected number never shows the details
// of the one before it. The cadastro is asked only about a well-formed
// number; when it cannot be reached the code says so.
[[nodiscard]] std::uint64_t validate_serial(const app::Chars<15>& serial_no,
                                            SerialDetails& details);

}  // namespace kst
