// Writes the COBOL copybooks of the records that a COBOL module receives:
// COMMON-AREA and CHILD-AREA, and the layouts A, B and C of CA-PARAMS, each
// a REDEFINES of it. Names, pictures and offsets come from the C++ records
// themselves, so the two languages cannot disagree on a byte.
//
//   copybooks <output folder>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "modcall/common_area.h"
#include "modcall/field.h"
#include "modcall/outside/launched.h"

namespace {

struct Field {
  std::string name;  // empty for bytes that have no name of their own
  std::size_t offset;
  std::size_t width;
  std::string picture;
};

template <std::size_t N>
std::string picture(const app::Chars<N>*) {
  return "PIC X(" + std::to_string(N) + ")";
}
template <std::size_t N>
std::string picture(const app::Digits<N>*) {
  return "PIC 9(" + std::to_string(N) + ")";
}

// ca_program_path becomes CA-PROGRAM-PATH; the unnamed bytes (unnamed_81,
// rest_231) become FILLER. <prefix> stands in for a leading "ca_".
std::string cobol_name(std::string_view member, std::string_view prefix) {
  if (member.starts_with("unnamed_") || member.starts_with("rest_")) return {};
  if (member.starts_with("ca_")) member.remove_prefix(3);
  std::string name{prefix};
  for (const char c : member) {
    name += c == '_' ? '-' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

// The field of the record R, named as its member.
#define FIELD(R, member, prefix)                                         \
  Field {                                                                \
    cobol_name(#member, prefix), offsetof(R, member), sizeof(R::member), \
        picture(static_cast<decltype(R::member)*>(nullptr))              \
  }

const std::vector<Field> area_head = {
    FIELD(app::CommonArea, ca_program_path, "CA-"), FIELD(app::CommonArea, ca_ctx_1, "CA-"),
    FIELD(app::CommonArea, ca_ctx_2, "CA-"),        FIELD(app::CommonArea, ca_ctx_3, "CA-"),
    FIELD(app::CommonArea, ca_ctx_4, "CA-"),        FIELD(app::CommonArea, ca_level, "CA-"),
    FIELD(app::CommonArea, unnamed_81, "CA-"),      FIELD(app::CommonArea, ca_flag_a, "CA-"),
    FIELD(app::CommonArea, ca_new_set, "CA-"),      FIELD(app::CommonArea, unnamed_95, "CA-"),
};
const std::vector<Field> area_params = {
    FIELD(app::CommonArea, ca_param_flag, "CA-"),
    FIELD(app::CommonArea, ca_param_data, "CA-"),
};
const std::vector<Field> layout_a = {
    FIELD(outside::LayoutA, ca_param_flag, "LA-"),
    FIELD(outside::LayoutA, serial_no, "LA-"),
    FIELD(outside::LayoutA, rest_231, "LA-"),
};
const std::vector<Field> layout_b = {
    FIELD(outside::LayoutB, ca_param_flag, "LB-"),
    FIELD(outside::LayoutB, sn_detail_8, "LB-"),
    FIELD(outside::LayoutB, sn_detail_9, "LB-"),
    FIELD(outside::LayoutB, rest_222, "LB-"),
};
const std::vector<Field> layout_c = {
    FIELD(outside::LayoutC, ca_param_flag, "LC-"), FIELD(outside::LayoutC, serial_no, "LC-"),
    FIELD(outside::LayoutC, sn_detail_1, "LC-"),   FIELD(outside::LayoutC, sn_detail_2, "LC-"),
    FIELD(outside::LayoutC, sn_detail_3, "LC-"),   FIELD(outside::LayoutC, sn_detail_4, "LC-"),
    FIELD(outside::LayoutC, sn_detail_7, "LC-"),   FIELD(outside::LayoutC, rest_322, "LC-"),
};

#undef FIELD

// Whether <fields> follow one another from <offset> with no byte left out,
// to <end>: a member missing from a list above would shift every field
// after it.
bool contiguous(const std::vector<Field>& fields, std::size_t offset, std::size_t end) {
  for (const auto& f : fields) {
    if (f.offset != offset) return false;
    offset += f.width;
  }
  return offset == end;
}

// One entry of fixed-form COBOL, with its offset in the whole area as a
// comment line above it (COBOL counts from 1: offset 215 is (216:1)).
void write_field(std::ofstream& out, int level, const Field& f, std::size_t base) {
  out << "      *    offset " << base + f.offset << "\n"
      << (level == 5 ? "           05 " : "              10 ")
      << (f.name.empty() ? "FILLER" : f.name) << ' ' << f.picture << ".\n";
}

bool write_area(const std::string& folder, const std::string& record) {
  std::ofstream out(folder + "/" + record + ".cpy");
  out << "      * " << record << ", " << sizeof(app::CommonArea)
      << " bytes, passed by reference. Written by the build\n"
      << "      * from the C++ record; do not edit.\n"
      << "       01 " << record << ".\n";
  for (const auto& f : area_head) write_field(out, 5, f, 0);
  out << "      *    offset " << app::ca_params_offset << ", " << app::ca_params_width
      << " bytes: LAYOUT-A, -B or -C.cpy redefines it\n"
      << "           05 CA-PARAMS.\n";
  for (const auto& f : area_params) write_field(out, 10, f, 0);
  return out.flush().good();
}

bool write_layout(const std::string& folder, char layout, const std::vector<Field>& fields) {
  const std::string name = std::string("LAYOUT-") + layout;
  std::ofstream out(folder + "/" + name + ".cpy");
  out << "      * CA-PARAMS in layout " << layout << ". Copy it right after\n"
      << "      * CHILD-AREA.cpy or COMMON-AREA.cpy. Written by the build\n"
      << "      * from the C++ record; do not edit.\n"
      << "           05 CA-" << name << " REDEFINES CA-PARAMS.\n";
  for (const auto& f : fields) write_field(out, 10, f, app::ca_params_offset);
  return out.flush().good();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: copybooks FOLDER\n");
    return 2;
  }
  if (!contiguous(area_head, 0, app::ca_params_offset) ||
      !contiguous(area_params, app::ca_params_offset, sizeof(app::CommonArea)) ||
      !contiguous(layout_a, 0, app::ca_params_width) ||
      !contiguous(layout_b, 0, app::ca_params_width) ||
      !contiguous(layout_c, 0, app::ca_params_width)) {
    std::fprintf(stderr, "copybooks: a record's list of fields leaves bytes out\n");
    return 1;
  }
  const std::string folder = argv[1];
  if (!write_area(folder, "COMMON-AREA") || !write_area(folder, "CHILD-AREA") ||
      !write_layout(folder, 'A', layout_a) || !write_layout(folder, 'B', layout_b) ||
      !write_layout(folder, 'C', layout_c)) {
    std::fprintf(stderr, "copybooks: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
