// Every STATUS-CODE that can reach the message module, taken from the
// interfaces of the modules that write them: the front-end's own two, the
// task registry's and the serial-number validator's. UTNOTICE holds a text
// for each of them.
#pragma once

#include <array>

#include "modcall/outside/kstp2210.h"
#include "modcall/outside/kstv2210.h"
#include "modcall/outside/uttaskrg.h"

namespace utility {

inline constexpr std::array every_error = {
    outside::Kstp2210::level_too_low,           outside::Kstp2210::no_options,
    outside::Uttaskrg::not_launchable,          outside::Uttaskrg::unknown_function,
    outside::Uttaskrg::not_installed,           outside::Kstv2210::serial_blank,
    outside::Kstv2210::serial_malformed,        outside::Kstv2210::serial_unknown,
    outside::Kstv2210::serial_data_unavailable,
};

}  // namespace utility
