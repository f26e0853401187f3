// The option catalogue called by its name through the run-time, with its 14
// fields, the way the front-end calls it.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "allocation_count.h"
#include "modcall/cp1252.h"
#include "modcall/field.h"
#include "modcall/module_call.h"
#include "modcall/outside/lstp0870.h"
#include "module_files.h"
#include "tests/support/catalogue_args.h"
#include "tests/support/options.h"

namespace {

using namespace std::literals;
using outside::Lstp0870;

using expected::options;

// The value() call throws when a text has no Windows-1252 form, so a mistyped expectation stops
// the test.
std::string cp1252_of(std::string_view utf8) { return cp1252::from_utf8(utf8).value(); }

// Also cuts a text longer than the width, so the result is exactly width bytes either way.
std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Each option takes 56 bytes, 55 of padded text and a line feed. Nine options fill 504 bytes, and
// spaces fill the rest up to 5544, which is room for 99 such lines.
std::string expected_list() {
  std::string list;
  for (const auto& o : options) list += padded(cp1252_of(o.text), 55) + '\n';
  return padded(list, 5544);
}

// The 14 arguments, each filled with a byte the catalogue never writes, so
// that whatever it writes shows.
constexpr char sentinel = '\xA5';
// An empty text leaves option_text full of sentinels; a test that wants the field blank has to
// clear it itself.
struct Args : expected::CatalogueArgs {
  Args(char code, std::string_view text_cp1252 = {}) : CatalogueArgs(sentinel, code) {
    if (!text_cp1252.empty()) option_text.set(text_cp1252);
  }
};

// The names of the arguments whose bytes differ.
std::set<std::string> changed(const Args& a, const Args& b) {
  std::set<std::string> names;
  // Compares raw bytes, so a write that puts back the value already there goes unseen; the
  // sentinel fill is what makes writes show. A field missing from the checks below would let a
  // stray write to it pass.
  const auto check = [&](const char* name, const auto& x, const auto& y) {
    if (app::bytes_of(x) != app::bytes_of(y)) names.insert(name);
  };
  check("function", a.function, b.function);
  check("option_no", a.option_no, b.option_no);
  check("caller_id", a.caller_id, b.caller_id);
  check("option_text", a.option_text, b.option_text);
  check("program", a.program, b.program);
  check("level", a.level, b.level);
  check("count", a.count, b.count);
  check("list", a.list, b.list);
  check("status", a.status, b.status);
  check("ctx_1", a.ctx_1, b.ctx_1);
  check("ctx_2", a.ctx_2, b.ctx_2);
  check("ctx_3", a.ctx_3, b.ctx_3);
  check("word_1", a.word_1, b.word_1);
  check("word_2", a.word_2, b.word_2);
  return names;
}

using Names = std::set<std::string>;
// What a list call and a find may write. The tests compare for equality, so a missing output fails
// as surely as an extra one, such as a write to status.
const Names list_outputs = {"option_text", "program", "level", "count", "list"};
const Names find_outputs = {"option_no", "program", "level"};

// Unloading around every test matters because the first call after a load behaves unlike the later
// ones, and a module left loaded would carry that state into the next test.
class Catalogue : public ::testing::Test {
 protected:
  // Every test starts from a fresh load, in the production tree.
  void SetUp() override { Lstp0870::unload(); }
  void TearDown() override { Lstp0870::unload(); }

  // Kept apart from call(), whose set of names allocates, so that the allocation test can use it.
  modcall::ReturnCode plain_call(Args& a) { return expected::call_with<Lstp0870>(entry_, a); }
  // Calls the catalogue; gives back what changed. Every call returns 0.
  Names call(Args& a) {
    const Args before = a;
    EXPECT_EQ(plain_call(a), 0);
    return changed(before, a);
  }
  // Uses up the call that hands out the list whatever its code, so that the next call is judged by
  // its own code.
  void first_call() {
    Args a(' ');
    call(a);
  }

  // The description comes back blank even if the caller passed one, so arguments used for a list
  // need their text set again before a find.
  static void expect_list_handed_out(const Args& a) {
    EXPECT_EQ(a.option_text.view(), std::string(55, ' '));
    EXPECT_EQ(a.program.view(), "KSTP2231");
    EXPECT_EQ(a.level.view(), "9");
    EXPECT_EQ(a.count.view(), "09");
    EXPECT_EQ(a.list.view(), expected_list());
  }

  modcall::CallTableEntry entry_{};
};

// An accented letter takes two bytes in UTF-8 and one here: "Status do Número de Série" is 27
// bytes in the source and 25 in the field.
TEST(CatalogueTexts, AreSingleByteWindows1252) {
  for (const auto& o : options) EXPECT_EQ(cp1252_of(o.text).size(), o.bytes) << o.text;
}

TEST_F(Catalogue, IsFoundInTheProductionTreeWithNothingSet) {
  first_call();
  // SetUp unloaded the module, so it is the call above that loaded it.
  EXPECT_TRUE(foundation::loaded(std::string(APP_MODULE_TREE) + "/PGMS/LST/LSTP0870.so"));
}

TEST_F(Catalogue, FirstCallAfterALoadHandsOutTheListWhateverTheCode) {
  const std::string dados = cp1252_of(options[2].text);
  for (const char code : {' ', 'R', 'C', 'D', 'c', 'X', '\0', '\xFF'}) {
    // Without this only the first code would meet a fresh load. The text is a real description, so
    // C or D would otherwise find the third option.
    Lstp0870::unload();
    Args a(code, dados);
    EXPECT_EQ(call(a), list_outputs) << "code " << int{code};
    expect_list_handed_out(a);
  }
}

TEST_F(Catalogue, ListLinesEndInALineFeedAndTheRestIsSpaces) {
  Args a(' ');
  call(a);
  const auto list = a.list.view();
  // The line feeds stand at 55, 111 and so on up to 503, and the spaces start right after, at 504.
  for (std::size_t line = 0; line < 9; ++line) EXPECT_EQ(list[55 + 56 * line], '\n') << line;
  EXPECT_EQ(list.substr(504), std::string(5544 - 504, ' '));
}

TEST_F(Catalogue, FindsEachOptionByItsExactDescription) {
  first_call();
  for (const char code : {'C', 'D'}) {
    for (std::size_t n = 0; n < std::size(options); ++n) {
      Args a(code, cp1252_of(options[n].text));
      EXPECT_EQ(call(a), find_outputs) << options[n].text;
      // Option numbers count from 1 in two digits: n = 0 gives "01" and n = 8 gives "09".
      EXPECT_EQ(a.option_no.view(), "0" + std::to_string(n + 1));
      EXPECT_EQ(a.program.view(), options[n].program);
      EXPECT_EQ(a.level.view(), "9");
    }
  }
}

TEST_F(Catalogue, ADescriptionNotFoundChangesNothing) {
  first_call();
  const std::string status = cp1252_of("Status do Número de Série");
  // Each entry is a near miss of a real description: encoding, case, a leading space, a lost
  // accent. The padded one differs only in byte 55, the last of the field, which shows that the
  // whole width is compared.
  const std::string misses[] = {
      "Dados Gerais do Número de Série",  // UTF-8
      cp1252_of("DADOS GERAIS DO NÚMERO DE SÉRIE"),
      cp1252_of("dados gerais do número de série"),
      " " + cp1252_of("Dados Gerais do Número de Série"),
      padded(status, 54) + "X",
      status + '\n',
      cp1252_of("Status do Numero de Serie"),
      "",
  };
  for (const auto& text : misses) {
    for (const char code : {'C', 'D'}) {
      Args a(code, text);
      if (text.empty()) a.option_text.clear();
      EXPECT_EQ(call(a), Names{}) << text;
    }
  }
}

TEST_F(Catalogue, EveryOtherCodeChangesNothing) {
  first_call();
  const std::string status = cp1252_of("Status do Número de Série");
  // Counts in an int because a char could not reach 256 to end the loop. The text is a real
  // description, so a code wrongly taken for a find would show.
  for (int byte = 0; byte < 256; ++byte) {
    const char code = static_cast<char>(byte);
    if (code == 'R' || code == ' ' || code == 'C' || code == 'D') continue;
    Args a(code, status);
    EXPECT_EQ(call(a), Names{}) << "code " << byte;
  }
}

TEST_F(Catalogue, ListAndRebuildWriteOnlyTheirOutputs) {
  first_call();
  Args list(' ', cp1252_of(options[8].text));
  EXPECT_EQ(call(list), list_outputs);
  expect_list_handed_out(list);

  // A rebuild after a find leaves the found option in place.
  Args a('C', cp1252_of(options[8].text));
  EXPECT_EQ(call(a), find_outputs);
  // The find left count and list as sentinels, so the rebuild's writes to them show up as changes,
  // while the program and number it found must survive.
  a.function.set("R");
  EXPECT_EQ(call(a), (Names{"count", "list"}));
  EXPECT_EQ(a.list.view(), expected_list());
  EXPECT_EQ(a.count.view(), "09");
  EXPECT_EQ(a.program.view(), "KSTP2239");
  EXPECT_EQ(a.option_no.view(), "09");
}

TEST_F(Catalogue, BuildsItsTablesOncePerLoad) {
  const std::string dados = cp1252_of(options[2].text);
  Args first('C', dados);
  EXPECT_EQ(call(first), list_outputs);
  // Kept to compare after the reload: a different id shows that the entry followed the new load.
  const auto first_load = entry_.handle.load_id;

  Args second('C', dados);  // the tables stand: this is a find
  EXPECT_EQ(call(second), find_outputs);
  EXPECT_EQ(second.program.view(), "KSTP2233");

  Lstp0870::unload();
  Args reloaded('C', dados);
  EXPECT_EQ(call(reloaded), list_outputs);
  expect_list_handed_out(reloaded);
  EXPECT_NE(entry_.handle.load_id, first_load);
}

TEST_F(Catalogue, CallsAllocateNothing) {
  first_call();
  Args list(' '), find('D', cp1252_of(options[8].text)), rebuild('R'), other('x');
  // Read only once the module is loaded, its tables are built and the arguments exist, so the
  // difference covers just the 40 calls below.
  const std::size_t before = foundation::allocations();
  for (int i = 0; i < 10; ++i) {
    plain_call(list);
    plain_call(find);
    plain_call(rebuild);
    plain_call(other);
  }
  EXPECT_EQ(foundation::allocations() - before, 0u);
}

}  // namespace
