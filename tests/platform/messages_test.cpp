// The message module's texts: one for every code the system can produce,
// in Windows-1252, and a text that names any other code.
#include <gtest/gtest.h>

#include <set>

#include "modcall/cp1252.h"
#include "modcall/outside/utnotice.h"
#include "platform/utility/messages.h"
#include "platform/utility/status_codes.h"
#include "tests/platform/test_fields.h"

namespace {

// MSG-TEXT as UTNOTICE fills it, called by name like the front-end calls it.
std::string notice_by_name(const app::Digits<5>& code) {
  static modcall::CallTableEntry entry{};
  app::Digits<5> status_code = code;
  // The field starts with old text so that a call that leaves it alone, or fills only its
  // beginning, shows up when the callers compare all 62 characters.
  auto msg_text = test::chars<62>("texto anterior da linha de mensagem");
  outside::Utnotice::call(entry, status_code, msg_text);
  EXPECT_EQ(status_code.view(), code.view()) << "the code is only read";
  return std::string(msg_text.view());
}

TEST(MessageTexts, EveryCodeHasItsOwnTextInWindows1252) {
  std::set<std::string_view> seen;
  for (const auto code : utility::every_error) {
    SCOPED_TRACE(code);
    const auto text = utility::notice_text(test::digits<5>(code));
    ASSERT_TRUE(text.has_value());
    EXPECT_FALSE(text->empty());
    // The set compares contents, not addresses, so two codes with equal wording fail here even if
    // their texts are stored apart.
    EXPECT_TRUE(seen.insert(*text).second) << "two codes share a text";
    // Every byte a defined character, and the UTF-8 form maps back to the same bytes.
    const std::string utf8 = cp1252::to_utf8(*text);
    // EF BF BD is U+FFFD in UTF-8, the replacement character, looked for here as the sign of a
    // byte with no mapping.
    EXPECT_EQ(utf8.find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_EQ(cp1252::from_utf8(utf8), std::string(*text));
    EXPECT_EQ(notice_by_name(test::digits<5>(code)), test::padded(*text, 62));
  }
}

TEST(MessageTexts, AccentedTextsEncodeBothWays) {
  struct Case {
    std::uint64_t code;
    std::string_view utf8;
  };
  const Case cases[] = {
      {outside::Kstp2210::level_too_low,
       "Nível de acesso insuficiente para esta opção de consulta."},
      {outside::Kstp2210::no_options, "Nenhuma opção de consulta disponível."},
      {outside::Kstv2210::serial_unknown, "Número de série não encontrado no cadastro."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const auto text = utility::notice_text(test::digits<5>(c.code));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(cp1252::to_utf8(*text), c.utf8);
    EXPECT_EQ(cp1252::from_utf8(c.utf8), std::string(*text));
  }
}

TEST(MessageTexts, OtherCodesAreNamedAndNoErrorClearsTheLine) {
  struct Case {
    std::string_view code;
    std::string_view expected;  // Windows-1252, before padding
  };
  // The literals break after \xF3 because a hex escape takes in every hex digit that follows, and
  // the d of "digo" is one. In "0000 " the final blank merges with the padding; the case shows
  // that such a code is named and not taken as 00000.
  const Case cases[] = {
      {"00000", ""},
      {"12345",
       "Mensagem sem texto cadastrado: c\xF3"
       "digo 12345"},
      {"0000 ",
       "Mensagem sem texto cadastrado: c\xF3"
       "digo 0000 "},
      {"00331",
       "Mensagem sem texto cadastrado: c\xF3"
       "digo 00331"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // 00000 has no text of its own either: the lookup finds nothing, and the cleared line comes
    // from UTNOTICE.
    EXPECT_FALSE(utility::notice_text(test::digits<5>(c.code)).has_value());
    EXPECT_EQ(notice_by_name(test::digits<5>(c.code)), test::padded(c.expected, 62));
  }
}

TEST(BusyTexts, OneTextPerNumberAndOtherNumbersNamed) {
  EXPECT_EQ(utility::busy_text(test::digits<4>(2286)), "Aguarde...");
  // The number is shown at the full width of its field, so 17 appears as 0017.
  EXPECT_EQ(utility::busy_text(test::digits<4>(17)), "Aguarde... (mensagem 0017)");
}

}  // namespace
