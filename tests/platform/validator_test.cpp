// The validator KSTV2210 over the shipped sample cadastro, called by name as
// the front-end calls it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "modcall/outside/kstv2210.h"
#include "platform/data/database.h"
#include "platform/kst/serial_details.h"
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
  outside::Kstv2210::call_with(entry, object_name, serial_no, d, code, own_id, ctx_1, ctx_2, ctx_3,
                               word_1, word_2);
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
  const auto data = appdata::every_serial();
  ASSERT_TRUE(data) << data.error();
  EXPECT_EQ(data->size(), 21u);
}

// A directory of its own, removed with the object.
struct Scratch {
  // One folder a process, as ctest runs the tests of this file side by side.
  std::filesystem::path dir = std::filesystem::path(testing::TempDir()) /
                              ("validator-databases-" + std::to_string(getpid()));
  Scratch() { std::filesystem::create_directories(dir); }
  ~Scratch() { std::filesystem::remove_all(dir); }
  std::string file(std::string_view name, std::string_view content) const {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
};

// A database that cannot be reached gives the code whose message says so,
// never an unknown number, and the validator works again once it is back:
// the failure dropped the connection, the next call opens it afresh.
TEST(Validator, ADatabaseThatCannotBeReachedHasItsCodeAndComesBack) {
  ASSERT_EQ(validate("KS23A00012345").status_code, "00000");
  const Scratch scratch;
  std::filesystem::create_directories(scratch.dir / "a-directory");
  std::vector<std::string> cases = {
      (scratch.dir / "missing.db").string(), (scratch.dir / "a-directory").string(),
      scratch.file("damaged.db", std::string(4096, '\x5A')),
      scratch.file("empty.db", ""),  // a database with no tables
  };
  // A file its user may not read (root reads every file).
  if (geteuid() != 0) {
    cases.push_back(scratch.file("unreadable.db", ""));
    std::filesystem::permissions(cases.back(), std::filesystem::perms::none);
  }
  for (const std::string& where : cases) {
    SCOPED_TRACE(where);
    setenv("APP_DATABASE", where.c_str(), 1);
    appdata::close_shared();
    testing::internal::CaptureStderr();
    const Validation v = validate("KS23A00012345");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(v.status_code, "22104");
    expect_blank(v.details);
    EXPECT_NE(said.find("appdata: the data cannot be reached: SQLite " + where), std::string::npos)
        << said;
    unsetenv("APP_DATABASE");
    EXPECT_EQ(validate("KS23A00012345").status_code, "00000");
  }
  EXPECT_TRUE(utility::notice_text(test::digits<5>("22104")).has_value());
  EXPECT_FALSE(std::filesystem::exists(scratch.dir / "missing.db")) << "nothing is created";
}

// Another process writing holds the file longer than a read waits. The
// lock is taken on a copy of the sample database, so that the tests that
// read the shipped one at the same time are not held up by it.
TEST(Validator, ALockedDatabaseHasItsCodeUntilTheLockGoes) {
  const Scratch scratch;
  const std::string copy = (scratch.dir / "locked.db").string();
  std::filesystem::copy_file(appdata::location(), copy);
  setenv("APP_DATABASE", copy.c_str(), 1);
  appdata::close_shared();
  ASSERT_EQ(validate("KS23A00012345").status_code, "00000");
  auto holder = appdata::open(copy);
  ASSERT_TRUE(holder) << holder.error();
  ASSERT_TRUE((*holder)->run_script("BEGIN EXCLUSIVE"));
  testing::internal::CaptureStderr();
  EXPECT_EQ(validate("KS23A00012345").status_code, "22104");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("locked"), std::string::npos);
  ASSERT_TRUE((*holder)->run_script("ROLLBACK"));
  EXPECT_EQ(validate("KS23A00012345").status_code, "00000");
  unsetenv("APP_DATABASE");
  appdata::close_shared();
}

}  // namespace
