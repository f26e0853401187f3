// Every STATUS-CODE that can reach the message module: the front-end's own
// two, the task registry's and the serial-number validator's. UTNOTICE holds
// a text for each of them.
#pragma once

#include <array>
#include <cstdint>

namespace status {

inline constexpr std::uint64_t ok = 0;

// Written by the front-end.
inline constexpr std::uint64_t level_too_low = 255;
inline constexpr std::uint64_t no_options = 330;

// Written by the task registry UTTASKRG.
inline constexpr std::uint64_t not_launchable = 801;
inline constexpr std::uint64_t unknown_function = 802;

// Written by the validator KSTV2210.
inline constexpr std::uint64_t serial_blank = 22101;
inline constexpr std::uint64_t serial_malformed = 22102;
inline constexpr std::uint64_t serial_unknown = 22103;
inline constexpr std::uint64_t serial_data_unavailable = 22104;

inline constexpr std::array every_error = {
    level_too_low, no_options,       not_launchable, unknown_function,
    serial_blank,  serial_malformed, serial_unknown, serial_data_unavailable,
};

}  // namespace status
