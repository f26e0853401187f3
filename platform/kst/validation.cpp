/*
 * Turns a serial number into a status code: its form is judged first, then the cadastro is
 * searched.
 */
#include "platform/kst/validation.h"

#include "modcall/outside/kstv2210.h"

namespace kst {

std::uint64_t validate_serial(const app::Chars<15>& serial_no, SerialDetails& details) {
  details = blank_details();
  switch (form_of(serial_no)) {
    case SerialForm::blank:
      return outside::Kstv2210::serial_blank;
    case SerialForm::malformed:
      return outside::Kstv2210::serial_malformed;
    case SerialForm::well_formed:
      break;
  }
  const auto found = appdata::find_serial(serial_no);
  // An empty result means the search itself failed; a result holding no record means the number is
  // unknown.
  if (!found) return outside::Kstv2210::serial_data_unavailable;
  if (!*found) return outside::Kstv2210::serial_unknown;
  details = (*found)->details;
  return app::status_ok;
}

}  // namespace kst
