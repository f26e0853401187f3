// KSTV2210, the serial-number validator: answers with STATUS-CODE and fills
// its detail fields. Unloaded at the end of every front-end entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>

#include "modcall/common_area.h"
#include "modcall/field.h"
#include "modcall/module_call.h"
#include "modcall/outside/serial_details.h"

namespace outside {

namespace validator {
template <class DetailNumbers>
struct Arguments;
template <std::size_t... I>
struct Arguments<std::index_sequence<I...>> {
  using Module =
      modcall::Module<"PGMS\\KST\\KSTV2210.DLL", app::Chars<18>, app::Chars<15>,
                      DetailField<I + 1>..., app::StatusCode, app::Chars<8>, app::Chars<2>,
                      app::Chars<8>, app::Chars<15>, app::CtxWord, app::CtxWord>;
};
}  // namespace validator

// OBJECT-NAME, SERIAL-NO, SN-DETAIL-1 to SN-DETAIL-10 as outside::details
// gives their fields, STATUS-CODE, OWN-ID, then the context tail.
struct Kstv2210 : validator::Arguments<std::make_index_sequence<detail_count>>::Module {
  // Its refusals in STATUS-CODE; "00000" when the number is known.
  static constexpr std::uint64_t serial_blank = 22101;
  static constexpr std::uint64_t serial_malformed = 22102;
  static constexpr std::uint64_t serial_unknown = 22103;
  static constexpr std::uint64_t serial_data_unavailable = 22104;

  // Where the details stand among the arguments, one for each, and the
  // STATUS-CODE after them.
  static constexpr std::size_t first_detail = 2;
  static constexpr std::size_t status_code_at = first_detail + detail_count;

  // A call with the detail fields of a record that holds them all, such as
  // SCREEN-DATA, each in its place.
  template <class Details, class... Tail>
  static modcall::ReturnCode call_with(modcall::CallTableEntry& entry, app::Chars<18>& object_name,
                                       app::Chars<15>& serial_no, Details& details,
                                       app::StatusCode& status_code, Tail&... tail) {
    return std::apply(
        [&](auto&... detail) {
          return call(entry, object_name, serial_no, detail..., status_code, tail...);
        },
        detail_fields(details));
  }
};

}  // namespace outside
