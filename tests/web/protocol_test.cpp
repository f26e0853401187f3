// What the web back-end says to the page: JSON that is always valid UTF-8,
// whatever bytes a screen holds, and key names the page can send back.
#include <gtest/gtest.h>

#include "platform/screen/web.h"

namespace {

using appscreen::Key;
using appscreen::web::json_string;

TEST(WebProtocol, TextBecomesAJsonStringOfValidUtf8) {
  const struct {
    std::string_view text;
    std::string_view json;
  } cases[] = {
      {"Número", "\"Número\""},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\x01\x7f", R"("\u000A\u0001\u007F")"},
      {"\u2028", R"("\u2028")"},                             // ends a line in older JavaScript
      {"\xC3", "\"\uFFFD\""},                                // cut short
      {"\xC0\xAF", "\"\uFFFD\uFFFD\""},                      // overlong
      {"\xED\xA0\x80", "\"\uFFFD\uFFFD\uFFFD\""},            // a surrogate
      {"\xF4\x90\x80\x80", "\"\uFFFD\uFFFD\uFFFD\uFFFD\""},  // past U+10FFFF
      {"€\xFFx", "\"€\uFFFDx\""},
  };
  for (const auto& c : cases) EXPECT_EQ(json_string(c.text), c.json) << c.text;
}

TEST(WebProtocol, EveryKeyThePageIsToldOfCanBeSentBack) {
  for (int n = 1; n <= 12; ++n) {
    const Key f{Key::Name::function, 0, n};
    const auto back = appscreen::key_named(appscreen::web::key_name(f));
    ASSERT_TRUE(back) << n;
    EXPECT_EQ(back->number, n);
  }
  for (const auto name : {Key::Name::enter, Key::Name::tab, Key::Name::back_tab, Key::Name::up,
                          Key::Name::down, Key::Name::home, Key::Name::end, Key::Name::escape}) {
    const auto back = appscreen::key_named(appscreen::web::key_name({name}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, name);
  }
}

}  // namespace
