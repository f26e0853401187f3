// The data library: values reach SQL only as bound parameters, and
// Windows-1252 fields meet the database's UTF-8 in one place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/data/database.h"
#include "platform/data/serial_numbers.h"
#include "tests/dialogue/process.h"

namespace {

// The process's connection on a new, empty cadastro, for as long as the
// object lives.
class OwnCadastro {
 public:
  OwnCadastro() {
    auto db = appdata::open(path(), appdata::Access::create);
    EXPECT_TRUE(db) << db.error();
    EXPECT_TRUE((*db)->run_script(appdata::schema()));
    setenv("APP_DATABASE", path().c_str(), 1);
    appdata::close_shared();
  }
  ~OwnCadastro() {
    unsetenv("APP_DATABASE");
    appdata::close_shared();
  }
  OwnCadastro(const OwnCadastro&) = delete;
  OwnCadastro& operator=(const OwnCadastro&) = delete;
  [[nodiscard]] std::string path() const { return dir_.path() + "/cadastro.db"; }

 private:
  dialogue_test::TempDir dir_;
};

app::Chars<15> serial(std::string_view cp1252_bytes) {
  app::Chars<15> s;
  s.set(cp1252_bytes);
  return s;
}

// A number made of what SQL text would trip on: quotes, percent and
// underscore (the wildcards of LIKE), and letters of Windows-1252 that
// are two bytes in UTF-8.
TEST(Library, ValuesAreBoundNeverPastedIntoTheText) {
  const OwnCadastro cadastro;
  const std::string odd_utf8 = "O'B\"%_ÇÃ–1";
  const std::string odd_cp1252 =
      "O'B\"%_\xC7\xC3\x96"
      "1";
  ASSERT_EQ(appdata::param(serial(odd_cp1252)), odd_utf8);
  const std::vector<std::string> row = {
      odd_utf8, "2023-01-15", "", "P", "Descrição – ação", "A", "SP", "0012", "F", "00417", "L1"};
  ASSERT_TRUE(appdata::execute(
      "INSERT INTO numeros_serie VALUES (?, ?, NULLIF(?, ''), ?, ?, ?, ?, ?, ?, ?, ?)", row));

  const auto found = appdata::find_serial(serial(odd_cp1252));
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(found->has_value());
  EXPECT_EQ((*found)->details.sn_detail_4.view().substr(0, 16), "Descri\xE7\xE3o \x96 a\xE7\xE3o");
  EXPECT_EQ((*found)->details.sn_detail_2.view(), "00000000") << "an unsold number";

  // Text that would match everything, or end the statement, matches nothing.
  for (const std::string_view key : {"%", "O'B\"%", "_", "x' OR '1'='1", "'; DELETE FROM x; --"}) {
    const auto none = appdata::find_serial(serial(key));
    ASSERT_TRUE(none) << none.error();
    EXPECT_FALSE(none->has_value()) << key;
  }
  const auto all = appdata::every_serial();
  ASSERT_TRUE(all) << all.error();
  EXPECT_EQ(all->size(), 1u);
}

TEST(Library, AValueThatDoesNotFitItsFieldIsRefusedNotCut) {
  app::Chars<5> field;
  field.set("xxxxx");
  EXPECT_TRUE(appdata::fill("Ação", field));
  EXPECT_EQ(field.view(), "A\xE7\xE3o ");
  EXPECT_FALSE(appdata::fill("Ω", field));
  EXPECT_FALSE(appdata::fill("Açãozinha", field));
  // ASCII, which goes in as it is.
  EXPECT_TRUE(appdata::fill("AB", field));
  EXPECT_EQ(field.view(), "AB   ");
  EXPECT_FALSE(appdata::fill("ABCDEF", field));
  EXPECT_EQ(field.view(), "AB   ") << "a refused value leaves the field as it was";
}

// The sample cadastro of the module tree is only read: it is part of what
// is installed, and a process without APP_DATABASE must not change it.
TEST(Library, TheSampleCadastroIsOnlyRead) {
  unsetenv("APP_DATABASE");
  appdata::close_shared();
  const auto db = appdata::shared();
  ASSERT_TRUE(db) << db.error();
  EXPECT_TRUE((*db)->read_only());
  EXPECT_FALSE(appdata::execute("DELETE FROM chamadas", {}));
  appdata::close_shared();
}

}  // namespace
