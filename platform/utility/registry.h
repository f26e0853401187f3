// The task registry's rules: which modules may be launched, and where each
// one lives.
#pragma once

#include <span>
#include <string_view>

#include "modcall/field.h"

namespace utility {

// The detail window and the programs of the catalogue's options.
[[nodiscard]] std::span<const std::string_view> launchable_ids();

// One call of the registry. "I": the go-ahead ("00000") with the module's
// path in TARGET-PATH, or a refusal that leaves TARGET-PATH as it came: the
// identifier is not launchable, or its module does not load from the module
// tree (the go-ahead leaves it loaded for the launch).
// "E": accepted, nothing written. Any other function is refused.
void register_task(const app::Chars<1>& function, const app::Chars<8>& target_id,
                   app::Chars<40>& target_path, app::Digits<5>& status_code);

}  // namespace utility
