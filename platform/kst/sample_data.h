// The sample serial numbers behind the validator, the detail window and the
// query modules: a text file in the module tree (its format is described in
// its own header), read afresh on every use so that nothing is kept across
// the unloads these modules go through.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/field.h"
#include "common/result.h"

namespace kst {

using app::Chars;
using app::Digits;

// SN-DETAIL-1 to SN-DETAIL-10 in the order of the validator's arguments;
// their meanings are in serial_details.h.
struct SerialDetails {
  Digits<8> sn_detail_1;
  Digits<8> sn_detail_2;
  Chars<16> sn_detail_3;
  Chars<55> sn_detail_4;
  Chars<1> sn_detail_5;
  Chars<2> sn_detail_6;
  Chars<4> sn_detail_7;
  Chars<1> sn_detail_8;
  Digits<5> sn_detail_9;
  Chars<20> sn_detail_10;
};

struct SerialRecord {
  Chars<15> serial_no;
  SerialDetails details;
};

using SampleData = std::vector<SerialRecord>;

// Details of no serial number: zeros in the digit fields, spaces elsewhere.
[[nodiscard]] SerialDetails blank_details();

enum class SerialForm { blank, malformed, well_formed };

// Well formed: 6 to 15 of "A" to "Z", "0" to "9" and "-" from the left,
// then only spaces. Blank: 15 spaces.
[[nodiscard]] SerialForm form_of(const Chars<15>& serial_no);

// The records of a sample data text, or the line and the reason (UTF-8,
// for the screens) when a line is not a valid record.
[[nodiscard]] app::Result<SampleData> parse_sample_data(std::string_view text);

// DATA/KST/numeros-serie.txt in the first module root that has it.
[[nodiscard]] std::string sample_data_file();

// The file read and parsed, or the reason it cannot be.
[[nodiscard]] app::Result<SampleData> load_sample_data();

// The record of a serial number, compared over its 15 bytes.
[[nodiscard]] const SerialRecord* find_serial(std::span<const SerialRecord> data,
                                              const Chars<15>& serial_no);

}  // namespace kst
