// KSTV2210, the serial-number validator: answers with STATUS-CODE and fills
// the ten detail fields. Unloaded at the end of every front-end entry.
#pragma once

#include <cstdint>

#include "modcall/common_area.h"
#include "modcall/field.h"
#include "modcall/module_call.h"

namespace outside {

// OBJECT-NAME, SERIAL-NO, SN-DETAIL-1 to SN-DETAIL-10, STATUS-CODE, OWN-ID,
// then the context tail.
struct Kstv2210
    : modcall::Module<"PGMS\\KST\\KSTV2210.DLL", app::Chars<18>, app::Chars<15>, app::Digits<8>,
                      app::Digits<8>, app::Chars<16>, app::Chars<55>, app::Chars<1>, app::Chars<2>,
                      app::Chars<4>, app::Chars<1>, app::Digits<5>, app::Chars<20>, app::StatusCode,
                      app::Chars<8>, app::Chars<2>, app::Chars<8>, app::Chars<15>, app::CtxWord,
                      app::CtxWord> {
  // Its refusals in STATUS-CODE; "00000" when the number is known.
  static constexpr std::uint64_t serial_blank = 22101;
  static constexpr std::uint64_t serial_malformed = 22102;
  static constexpr std::uint64_t serial_unknown = 22103;
  static constexpr std::uint64_t serial_data_unavailable = 22104;
};

}  // namespace outside
