#include "platform/kst/validation.h"

#include "outside/kstv2210.h"

namespace kst {

std::uint64_t validate_serial(const Chars<15>& serial_no, SerialDetails& details) {
  details = blank_details();
  switch (form_of(serial_no)) {
    case SerialForm::blank:
      return outside::Kstv2210::serial_blank;
    case SerialForm::malformed:
      return outside::Kstv2210::serial_malformed;
    case SerialForm::well_formed:
      break;
  }
  const auto data = load_sample_data();
  if (!data) return outside::Kstv2210::serial_data_unavailable;
  const SerialRecord* record = find_serial(*data, serial_no);
  if (record == nullptr) return outside::Kstv2210::serial_unknown;
  details = record->details;
  return app::status_ok;
}

}  // namespace kst
