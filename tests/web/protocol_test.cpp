// What the web back-end says to the page (JSON that is always valid UTF-8,
// whatever bytes a screen holds, and key names the page can send back), and
// what it takes from the page, over a channel played by the test.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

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
    const auto back = appscreen::key_named(appscreen::key_name(f));
    ASSERT_TRUE(back) << n;
    EXPECT_EQ(back->number, n);
  }
  for (const auto name : {Key::Name::enter, Key::Name::tab, Key::Name::back_tab, Key::Name::up,
                          Key::Name::down, Key::Name::home, Key::Name::end, Key::Name::escape}) {
    const auto back = appscreen::key_named(appscreen::key_name({name}));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, name);
  }
}

// A form goes to the page as its controls in their order, each with its
// kind and what it shows, and none of the places that only a grid needs.
TEST(WebProtocol, AFormIsSentAsItsControlsInOrder) {
  using appscreen::Form;
  Form form;
  form.title = "Cadastro";
  form.id = "CLIP0100";
  form.title_at = appscreen::Place{0, 0};
  form.controls = {
      Form::Text{.kind = Form::Text::Kind::rule, .at = {1, 0}, .width = 40},
      Form::Entry{.label = "Nome", .at = {2, 2}, .value = "ANA", .width = 10, .action = "name"},
      Form::Group{.heading = Form::Text{.kind = Form::Text::Kind::heading, .text = "Totais"},
                  .values = {{"Saldo", "9,50", {6, 2}, 12}}},
      Form::Message{.text = "Pronto"},
      Form::Button{.words = "F3 Gravar", .key = {Key::Name::function, 0, 3}, .at = {{9, 0}}},
      Form::Text{.kind = Form::Text::Kind::hint, .text = "Tab: campo"},
  };
  form.focus = 1;
  EXPECT_EQ(appscreen::web::form_message(form, 4, 2),
            R"({"t":"form","n":4,"heard":2,"title":"Cadastro","id":"CLIP0100","focus":1,)"
            R"("controls":[{"kind":"text","look":"rule","text":""},)"
            R"({"kind":"entry","label":"Nome","value":"ANA","width":10,"action":"name",)"
            R"("invalid":false},)"
            R"({"kind":"group","heading":"Totais","values":[{"label":"Saldo","value":"9,50"}]},)"
            R"({"kind":"message","text":"Pronto"},{"kind":"key","words":"F3 Gravar","key":"f3"},)"
            R"({"kind":"text","look":"hint","text":"Tab: campo"}]})");
  form.focus.reset();
  EXPECT_NE(appscreen::web::form_message(form, 5, 0).find(R"("focus":null,)"), std::string::npos);
}

}  // namespace

namespace {

using namespace std::chrono_literals;
namespace web = appscreen::web;

// The page as a list of what it will say, in order; nothing connected once
// it has said everything and `leaves`.
class Page final : public web::Channel {
 public:
  Page(std::vector<std::string> says, bool leaves) : says_(std::move(says)), leaves_(leaves) {}
  void show(std::string screen) override { shown.push_back(std::move(screen)); }
  void overlay(std::string message) override { shown.push_back(std::move(message)); }
  void tell(std::string message) override { shown.push_back(std::move(message)); }
  std::optional<std::string> receive(web::Clock::time_point) override {
    if (next_ == says_.size()) {
      if (!leaves_) throw std::runtime_error("waited on a page with nothing more to say");
      lost_ = web::Clock::now();
      return std::nullopt;
    }
    return says_[next_++];
  }
  std::size_t heard() const override { return next_ - connected_at_; }
  // The page loaded again: it counts its messages from 0.
  void reconnect() { connected_at_ = next_; }
  std::optional<web::Clock::time_point> unconnected_since() const override { return lost_; }
  bool reconnects() const override { return true; }
  void close(std::string last) override { shown.push_back(std::move(last)); }

  std::vector<std::string> shown;

 private:
  std::vector<std::string> says_;
  bool leaves_;
  std::size_t next_ = 0;
  std::size_t connected_at_ = 0;
  std::optional<web::Clock::time_point> lost_;
};

appscreen::Form entry_form() {
  using appscreen::Form;
  Form form;
  form.controls = {Form::Entry{.action = "type"},
                   Form::List{.label = "Opções", .items = {"um", "dois"}, .action = "choose"}};
  return form;
}

// Screens are numbered 1, 2, ... in the order shown; an answer counts only
// for the screen on show, and what means nothing there is passed over.
TEST(WebBackend, TakesOnlyWhatFitsTheScreenOnShow) {
  auto owned = std::make_unique<Page>(
      std::vector<std::string>{
          "1 back", "key nonsense", "choose 3", "type KS2 é",  // screen 1, the form
          "1 ok", "2 ok",                                      // 2, a page
          "2 back", "key f5",                                  // 3, the form
          "choose 2",                                          // 4, the form
          "5 pick 9", "6 pick 2",  // 5, a list: 9 is past it, so it is shown again as 6
          "7 ok",                  // 7, a message box
      },
      false);
  Page& page = *owned;
  auto screen = web::backend(std::move(owned), 60s);
  const auto typed = screen->next_input(entry_form());
  EXPECT_EQ(typed.kind, appscreen::Input::Kind::action);
  EXPECT_EQ(typed.action, "type");
  EXPECT_EQ(typed.text, "KS2 é");
  screen->show_page({"Ajuda", {"linha"}, ""});
  const auto key = screen->next_input(entry_form());
  EXPECT_EQ(key.kind, appscreen::Input::Kind::key);
  EXPECT_EQ(key.key.number, 5);
  const auto chosen = screen->next_input(entry_form());
  EXPECT_EQ(chosen.action, "choose");
  EXPECT_EQ(chosen.number, 2u);
  EXPECT_EQ(screen->choose({"Lista", {}, ""}, {"a", "b"}, 0), 1u);
  screen->message_box("Aviso", "texto");
  EXPECT_NE(page.shown.back().find(R"("t":"box","n":7)"), std::string::npos) << page.shown.back();
  // The form tells the page which of its messages it has seen.
  EXPECT_NE(page.shown[2].find(R"("n":3,"heard":6)"), std::string::npos) << page.shown[2];
}

// Each entry answers to its own word, and a word of no control on the form
// is passed over.
TEST(WebBackend, EachEntryTakesTheTextGivenForIt) {
  using appscreen::Form;
  Form form;
  form.controls = {Form::Entry{.action = "name"}, Form::Message{}, Form::Entry{.action = "city"}};
  auto owned = std::make_unique<Page>(
      std::vector<std::string>{"street Boa Vista", "city Recife", "name Ana Maria"}, false);
  auto screen = web::backend(std::move(owned), 60s);
  const auto city = screen->next_input(form);
  EXPECT_EQ(city.action, "city");
  EXPECT_EQ(city.text, "Recife");
  const auto name = screen->next_input(form);
  EXPECT_EQ(name.action, "name");
  EXPECT_EQ(name.text, "Ana Maria");
}

// A form counts only the messages of the page connected now: one drawn
// after a reload, for what the page before it said, has seen none of the
// new page's edits.
TEST(WebBackend, AFormAfterAReloadCountsOnlyTheNewPagesMessages) {
  auto owned =
      std::make_unique<Page>(std::vector<std::string>{"type K", "type KS", "type X"}, false);
  Page& page = *owned;
  auto screen = web::backend(std::move(owned), 60s);
  (void)screen->next_input(entry_form());
  (void)screen->next_input(entry_form());
  page.reconnect();
  (void)screen->next_input(entry_form());
  EXPECT_NE(page.shown[1].find(R"("n":2,"heard":1)"), std::string::npos) << page.shown[1];
  EXPECT_NE(page.shown[2].find(R"("n":3,"heard":0)"), std::string::npos) << page.shown[2];
}

// With the page gone for the set time, every screen is answered at once:
// the window ends, and the shutdown's screens do not wait.
TEST(WebBackend, AGonePageEndsTheWindowAfterTheSetTime) {
  auto screen = web::backend(std::make_unique<Page>(std::vector<std::string>{}, true), 0ms);
  EXPECT_EQ(screen->next_input(entry_form()).kind, appscreen::Input::Kind::end);
  screen->show_page({"Ajuda", {}, ""});
  EXPECT_EQ(screen->choose({"Lista", {}, ""}, {"a"}, 0), std::nullopt);
  screen->message_box("Aviso", "texto");
}

}  // namespace
