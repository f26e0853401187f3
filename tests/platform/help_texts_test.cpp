// The help: a topic for every object of the query window.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/utility/help_texts.h"
#include "tests/platform/test_fields.h"

namespace {

TEST(HelpTexts, EveryObjectOfTheWindowHasATopicInTheManual) {
  const appscreen::Page manual = utility::manual_page();
  for (const std::string_view object : {"WIN-KSTP2210", "NUMERO-SERIE", "OPCAO-CONSULTA",
                                        "PRIO-MATRICULA", "WIN-KSTP2211", "SOBRE"}) {
    SCOPED_TRACE(object);
    const utility::HelpTopic* topic = utility::help_topic(test::chars<18>(object));
    // ASSERT rather than EXPECT, because the lines below dereference topic, and a null one would
    // crash the test instead of failing it.
    ASSERT_NE(topic, nullptr);
    EXPECT_FALSE(topic->lines.empty());
    const appscreen::Page page = utility::context_help_page(test::chars<18>(object));
    EXPECT_EQ(page.title, "Ajuda: " + std::string(topic->title));
    // The title must be a whole element of the manual's lines; a line that merely contains it does
    // not count.
    EXPECT_NE(std::ranges::find(manual.lines, topic->title), manual.lines.end());
  }
}

TEST(HelpTexts, AnObjectWithoutATopicIsNamed) {
  // Object names are compared in full, case included.
  for (const std::string_view object : {"sobre", " SOBRE", "CAMPO-\xC7"}) {
    EXPECT_EQ(utility::help_topic(test::chars<18>(object)), nullptr) << object;
  }
  // Byte C7 is Ç in Windows-1252, so the name goes in as one byte and must come out on the page as
  // UTF-8.
  EXPECT_EQ(utility::context_help_page(test::chars<18>("CAMPO-\xC7")).lines,
            std::vector<std::string>{"Não há ajuda para o objeto \"CAMPO-Ç\"."});
}

}  // namespace
