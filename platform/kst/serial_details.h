// The details of a serial number as the KST stand-ins use them: the table
// of outside/serial_details.h, the cadastro's records and their labels.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "modcall/outside/serial_details.h"
#include "platform/data/serial_numbers.h"

namespace kst {

using appdata::blank_details;
using appdata::form_of;
using appdata::serial_char;
using appdata::SerialDetails;
using appdata::SerialForm;
using appdata::SerialRecord;
using outside::CodeMeaning;
using outside::customer_kinds;
using outside::situations;

// The meaning of a code; empty when the code has none.
constexpr std::string_view meaning_of(std::span<const CodeMeaning> codes, char code) {
  for (const CodeMeaning& c : codes)
    if (c.code == code) return c.meaning;
  return {};
}

}  // namespace kst
