// KSTV2210: validates a serial number against the sample data and fills its
// details.
#include <tuple>
#include <utility>

#include "modcall/outside/kstv2210.h"
#include "platform/kst/validation.h"

namespace {

using outside::Kstv2210;

// Reads SERIAL-NO and writes the details and STATUS-CODE, each argument in
// its place in the interface's list.
void validate(auto&... argument) {
  auto args = std::tie(argument...);
  kst::SerialDetails details;
  std::get<Kstv2210::status_code_at>(args).set(kst::validate_serial(std::get<1>(args), details));
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((std::get<Kstv2210::first_detail + I>(args) = std::get<I>(outside::detail_fields(details))),
     ...);
  }
  (std::make_index_sequence<outside::detail_count>{});
}

}  // namespace

MODCALL_SERVE(KSTV2210, 19, Kstv2210, [](auto&... argument) { validate(argument...); })
