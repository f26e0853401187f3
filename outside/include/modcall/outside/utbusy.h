// UTBUSY, the busy indicator: "S" shows it and returns while it stays up,
// "N" takes it down. Unloaded after every hide.
#pragma once

#include <cstdint>
#include <string_view>

#include "modcall/field.h"
#include "modcall/module_call.h"

namespace outside {

// CALL-FUNCTION, MSG-NUMBER.
struct Utbusy : modcall::Module<"PGMS\\UTBUSY.DLL", app::Chars<1>, app::Digits<4>> {
  // CALL-FUNCTION.
  static constexpr std::string_view show = "S";
  static constexpr std::string_view hide = "N";
  // The message the front-end shows while it works: "Aguarde...".
  static constexpr std::uint64_t please_wait = 2286;
};

}  // namespace outside
