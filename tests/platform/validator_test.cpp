// The validator KSTV2210 over the shipped sample data, called by name as the
// front-end calls it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "outside/kstv2210.h"
#include "platform/kst/sample_data.h"
#include "platform/utility/messages.h"
#include "tests/platform/test_fields.h"

namespace {

using kst::SerialDetails;

struct Validation {
  std::string status_code;
  SerialDetails details;
};

// Details as a caller's fields might hold them before the call.
SerialDetails stale_details() {
  SerialDetails d;
  std::memset(&d, 'X', sizeof d);
  return d;
}

Validation validate(std::string_view serial) {
  static modcall::CallTableEntry entry{};
  auto object_name = test::chars<18>("NUMERO-SERIE");
  auto serial_no = test::chars<15>(serial);
  SerialDetails d = stale_details();
  auto code = test::digits<5>("00000");
  auto own_id = test::chars<8>("KSTP2210");
  auto ctx_1 = test::chars<2>("");
  auto ctx_2 = test::chars<8>("");
  auto ctx_3 = test::chars<15>("");
  app::Word32 word_1{}, word_2{};
  outside::Kstv2210::call(entry, object_name, serial_no, d.sn_detail_1, d.sn_detail_2,
                          d.sn_detail_3, d.sn_detail_4, d.sn_detail_5, d.sn_detail_6, d.sn_detail_7,
                          d.sn_detail_8, d.sn_detail_9, d.sn_detail_10, code, own_id, ctx_1, ctx_2,
                          ctx_3, word_1, word_2);
  EXPECT_EQ(serial_no.view(), test::padded(serial, 15)) << "the number is only read";
  return {std::string(code.view()), d};
}

void expect_blank(const SerialDetails& d) {
  EXPECT_EQ(app::bytes_of(d), app::bytes_of(kst::blank_details()));
  EXPECT_EQ(d.sn_detail_1.view(), "00000000");
  EXPECT_EQ(d.sn_detail_9.view(), "00000");
  EXPECT_EQ(d.sn_detail_4.view(), test::padded("", 55));
}

TEST(Validator, RejectsBlankMalformedAndUnknownNumbersWithAMessageAndNoDetails) {
  struct Case {
    std::string_view serial;
    std::string_view status_code;
  };
  const Case cases[] = {
      {"", "22101"},
      {"ks23a00012345", "22102"},     // lower case is another number
      {" KS23A00012345", "22102"},    // not from the left
      {"KS23A 0012345", "22102"},     // a space inside
      {"KS23A", "22102"},             // too short
      {"KS23A0001234\xC7", "22102"},  // a letter outside A to Z
      {"KS99Z99999999", "22103"},
      {"KS23A0001234", "22103"},  // a known number cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serial);
    const Validation v = validate(c.serial);
    EXPECT_EQ(v.status_code, c.status_code);
    expect_blank(v.details);
    EXPECT_TRUE(utility::notice_text(test::digits<5>(c.status_code)).has_value());
  }
}

TEST(Validator, FillsEveryDetailOfAKnownNumber) {
  const Validation v = validate("KS22S00650808");
  EXPECT_EQ(v.status_code, "00000");
  const SerialDetails& d = v.details;
  EXPECT_EQ(d.sn_detail_1.view(), "20220803");
  EXPECT_EQ(d.sn_detail_2.view(), "20220915");
  EXPECT_EQ(d.sn_detail_3.view(), test::padded("BB-PRS-INOX", 16));
  // The file's UTF-8 becomes Windows-1252; the en dash is one of the bytes
  // Latin-1 does not have.
  EXPECT_EQ(d.sn_detail_4.view(),
            test::padded("Bebedouro de Press\xE3o Inox \x96 Escrit\xF3rio", 55));
  EXPECT_EQ(d.sn_detail_5.view(), "A");
  EXPECT_EQ(d.sn_detail_6.view(), "RN");
  EXPECT_EQ(d.sn_detail_7.view(), "0178");
  EXPECT_EQ(d.sn_detail_8.view(), "J");
  EXPECT_EQ(d.sn_detail_9.view(), "42001");
  EXPECT_EQ(d.sn_detail_10.view(), test::padded("L2208-FAB02-T4", 20));
}

TEST(Validator, KnowsANumberOfTheFullWidthAndAnUnsoldOne) {
  const Validation full = validate("KSR-2301-001147");
  EXPECT_EQ(full.status_code, "00000");
  EXPECT_EQ(full.details.sn_detail_4.view(),
            test::padded("Refrigerador 410 L Inox 127 V \x97 Recondicionado", 55));

  const Validation unsold = validate("KS23R00800303");
  EXPECT_EQ(unsold.status_code, "00000");
  EXPECT_EQ(unsold.details.sn_detail_2.view(), "00000000");
}

TEST(Validator, ShippedSampleDataIsValid) {
  const auto data = kst::load_sample_data();
  ASSERT_TRUE(data) << data.error();
  EXPECT_GE(data->size(), 20u);
}

// The data is found under the module root, so a relocated tree without it
// reports the data as unavailable rather than reading another copy.
TEST(Validator, ReportsMissingDataFoundThroughTheModuleRoot) {
  ASSERT_EQ(validate("KS23A00012345").status_code, "00000");  // loaded from the real tree
  const std::string real_root = modcall::module_root();
  const auto empty_root = std::filesystem::path(testing::TempDir()) / "no-sample-data";
  std::filesystem::create_directories(empty_root);
  modcall::set_module_root(empty_root.string());
  const Validation v = validate("KS23A00012345");
  modcall::set_module_root(real_root);
  EXPECT_EQ(v.status_code, "22104");
  expect_blank(v.details);
  EXPECT_TRUE(utility::notice_text(test::digits<5>("22104")).has_value());
}

}  // namespace
