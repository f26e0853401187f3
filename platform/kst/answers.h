// The answers of the nine query modules, from the cadastro: sections of a
// page (UTF-8), with their values and tables, or why the data cannot be
// reached. An answer with nothing to show says so in a sentence.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "modcall/appscreen/screen.h"
#include "modcall/field.h"
#include "modcall/result.h"

namespace kst {

using Sections = std::vector<appscreen::Section>;
using Answer = app::Result<Sections>;

using app::Chars;
using app::Digits;

// What a page says when it received no number, or one the cadastro lacks.
[[nodiscard]] std::string no_number_sentence();
[[nodiscard]] std::string unknown_number_sentence(const Chars<15>& serial_no);

// Today as AAAA-MM-DD, by the machine's clock and time zone.
[[nodiscard]] std::string today();

// KSTP2231 to KSTP2239, each by what its layout carries.
[[nodiscard]] Answer external_files(const Chars<15>& serial_no);
[[nodiscard]] Answer service_calls(const Chars<15>& serial_no);
[[nodiscard]] Answer general_data(const Chars<15>& serial_no);
// Each contract in force or not on `day` (AAAA-MM-DD): in force from its
// start to its end, both included, unless it was cancelled.
[[nodiscard]] Answer warranties(const Chars<15>& serial_no, std::string_view day);
[[nodiscard]] Answer customer(const Chars<1>& kind, const Digits<5>& code);
[[nodiscard]] Answer notes(const Chars<15>& serial_no);
[[nodiscard]] Answer components(const Chars<15>& serial_no);
[[nodiscard]] Answer assemblies(const Chars<15>& serial_no);
[[nodiscard]] Answer status_history(const Chars<15>& serial_no);

// "15/01/2023" for "2023-01-15"; "-" for none.
[[nodiscard]] std::string shown_date(std::string_view iso);

}  // namespace kst
