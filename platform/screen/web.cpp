// The screen service in a browser: every screen goes to the page as JSON
// and every call that waits for the user waits for the page's next message.
#include "platform/screen/web.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <variant>

#include "modcall/cp1252.h"

namespace appscreen::web {
namespace {

constexpr char32_t replacement = 0xFFFD;

// The code point at `text[i]` and its length, or nothing when the bytes
// there are not UTF-8 (overlong forms and surrogates included).
std::optional<std::pair<char32_t, std::size_t>> utf8_at(std::string_view text, std::size_t i) {
  // No bounds check here: the caller passes an `i` inside the text, and later bytes are read only
  // once `i + n` is known to fit.
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = b(0);
  std::size_t n = 0;
  char32_t c = 0;
  if (lead < 0x80) return std::pair{char32_t{lead}, std::size_t{1}};
  // A lead of 0xC0 or 0xC1 could only start an overlong form, and one above 0xF4 a value past
  // U+10FFFF, so they fall through to the refusal. The mask keeps the payload bits of the lead.
  if (lead >= 0xC2 && lead <= 0xDF)
    n = 2, c = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF)
    n = 3, c = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4)
    n = 4, c = lead & 0x07;
  else
    return std::nullopt;
  if (i + n > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b(k) & 0x3F);
  }
  // The smallest code point that needs `n` bytes, indexed by `n`. E0 80 80 decodes to 0, below
  // 0x800, and is refused; ED A0 80 decodes to 0xD800, a surrogate, and is refused too.
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return std::pair{c, n};
}

// Appends JSON to one string and returns itself for chaining. It checks no structure: callers open
// and close their own braces and brackets through `raw`, and commas are decided from the last
// character written.
class Json {
 public:
  Json& raw(std::string_view s) {
    out_ += s;
    return *this;
  }
  Json& key(std::string_view name) {
    // Only the first member of an object goes without a comma. A value that ends in a brace cannot
    // confuse this, since a string always ends in its closing quote.
    if (!out_.empty() && out_.back() != '{' && out_.back() != '[') out_ += ',';
    out_ += json_string(name);
    out_ += ':';
    return *this;
  }
  Json& str(std::string_view name, std::string_view value) {
    return key(name).raw(json_string(value));
  }
  Json& num(std::string_view name, std::size_t value) {
    return key(name).raw(std::to_string(value));
  }
  Json& boolean(std::string_view name, bool value) {
    return key(name).raw(value ? "true" : "false");
  }
  Json& strings(std::string_view name, const std::vector<std::string>& values) {
    key(name).raw("[");
    for (std::size_t i = 0; i < values.size(); ++i) raw(i ? "," : "").raw(json_string(values[i]));
    return raw("]");
  }
  // Called before each element of an array of objects: nothing is added after '[', a comma after
  // the '}' of the element before.
  Json& comma() {
    if (!out_.empty() && out_.back() != '[') out_ += ',';
    return *this;
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

std::optional<std::size_t> number(std::string_view text) {
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text has to be digits: "12x", "-1", an empty text and a value too large for size_t
  // all give nothing.
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

// One message of the page, split at its first space.
struct Said {
  std::string_view word;
  std::string_view rest;
};

// "7 pick 3" gives "7" and "pick 3"; without a space the rest is empty. Both are views into
// `message`, which must outlive them.
Said split(std::string_view message) {
  const auto space = message.find(' ');
  if (space == std::string_view::npos) return {message, {}};
  return {message.substr(0, space), message.substr(space + 1)};
}

// What the page answers to screen `screen`, when it is an answer to it.
struct Answer {
  enum class Kind { ok, back, pick } kind;
  std::size_t item = 0;
};

std::optional<Answer> answer_to(std::size_t screen, std::string_view message) {
  const Said first = split(message);
  // An unreadable number compares unequal to any screen, so it is dropped just as "6 ok" is while
  // screen 7 is shown.
  if (number(first.word) != screen) return std::nullopt;
  const Said second = split(first.rest);
  if (second.word == "ok" && second.rest.empty()) return Answer{Answer::Kind::ok};
  if (second.word == "back" && second.rest.empty()) return Answer{Answer::Kind::back};
  // Only the lower bound is checked here, as the length of the list is not known; `choose` checks
  // the upper one.
  if (second.word == "pick")
    if (const auto item = number(second.rest); item && *item >= 1)
      return Answer{Answer::Kind::pick, *item};
  return std::nullopt;
}

// The input a message of the page means on `form`; nothing for a message
// that means nothing there (an answer to a screen already gone).
std::optional<Input> input_on(const Form& form, std::string_view message) {
  const Said said = split(message);
  Input input;
  // Tested before the form's controls, so "key" always means a key, even if a control had that
  // word as its action.
  if (said.word == "key") {
    const auto key = key_named(said.rest);
    if (!key) return std::nullopt;
    input.kind = Input::Kind::key;
    input.key = *key;
    return input;
  }
  if (said.word.empty()) return std::nullopt;
  input.kind = Input::Kind::action;
  input.action = std::string(said.word);
  // A word counts only if an entry or list of this form has it as its action. An entry takes any
  // text, even an empty one.
  for (const Form::Control& control : form.controls) {
    if (const auto* entry = std::get_if<Form::Entry>(&control);
        entry && entry->action == said.word) {
      input.text = std::string(said.rest);
      return input;
    }
    if (const auto* list = std::get_if<Form::List>(&control); list && list->action == said.word) {
      const auto item = number(said.rest);
      // The number stays counted from 1 in the input, unlike the result of `choose`, which counts
      // from 0.
      if (!item || *item < 1 || *item > list->items.size()) return std::nullopt;
      input.number = *item;
      return input;
    }
  }
  return std::nullopt;
}

// Each control as the page draws it: its kind and what it shows, and no
// place, which the page has no use for.
struct ControlJson {
  // Borrowed from `form_message`, which writes the braces around each control; the overloads below
  // add only the members.
  Json& j;

  void operator()(const Form::Text& text) const {
    j.str("kind", "text").str("look", look(text.kind)).str("text", text.text);
  }
  void operator()(const Form::Entry& entry) const {
    j.str("kind", "entry")
        .str("label", entry.label)
        .str("value", entry.value)
        .num("width", entry.width)
        .str("action", entry.action)
        .boolean("invalid", entry.invalid);
  }
  void operator()(const Form::List& list) const {
    j.str("kind", "list")
        .str("label", list.label)
        .strings("items", list.items)
        .num("current", list.current)
        .str("action", list.action);
  }
  void operator()(const Form::Group& group) const {
    j.str("kind", "group").str("heading", group.heading ? group.heading->text : "");
    j.key("values").raw("[");
    for (const auto& v : group.values)
      j.comma().raw("{").str("label", v.label).str("value", v.value).raw("}");
    j.raw("]");
  }
  void operator()(const Form::Message& message) const {
    j.str("kind", "message").str("text", message.text);
  }
  void operator()(const Form::Button& button) const {
    j.str("kind", "key").str("words", button.words).str("key", key_name(button.key));
  }

  static std::string_view look(Form::Text::Kind kind) {
    switch (kind) {
      case Form::Text::Kind::words:
        break;
      case Form::Text::Kind::rule:
        return "rule";
      case Form::Text::Kind::heading:
        return "heading";
      case Form::Text::Kind::hint:
        return "hint";
    }
    return "words";
  }
};

// Each screen gets the next number from `screen_`, and the waiting calls read messages through
// `next`, passing over those that do not fit. Once `abandoned_` is set it stays set, so every
// later wait returns at once and the callers can unwind.
class Web final : public Backend {
 public:
  Web(std::unique_ptr<Channel> channel, std::chrono::milliseconds grace)
      : channel_(std::move(channel)), grace_(grace) {}

  bool shows_screens() const override { return true; }

  // Blocks until the page answers this screen or is gone; which answer it was makes no difference.
  void show_page(const Page& page) override {
    (void)answer(page_message(page, nullptr, ++screen_));
  }

  std::optional<std::size_t> choose(const Page& page, const std::vector<std::string>& items,
                                    std::size_t current) override {
    // An "ok" or a pick past the end shows the list again under a new number, so late answers to
    // the earlier showing no longer match. With five items, "pick 3" returns 2 and "pick 6" goes
    // round again.
    for (;;) {
      const auto got = answer(page_message(page, &items, ++screen_, current));
      if (!got || got->kind == Answer::Kind::back) return std::nullopt;
      if (got->kind == Answer::Kind::pick && got->item <= items.size()) return got->item - 1;
    }
  }

  void message_box(std::string_view title, std::string_view text) override {
    (void)answer(box_message(title, text, ++screen_));
  }

  // Takes no screen number and waits for nothing, so an answer still due to the current screen
  // stays valid.
  void busy_on(std::string_view text) override {
    Json j;
    channel_->overlay(j.raw("{").str("t", "busy").str("text", text).raw("}").take());
  }

  void busy_off() override { channel_->overlay({}); }

  Input next_input(const Form& form) override {
    channel_->show(form_message(form, ++screen_, channel_->heard()));
    // Form messages carry no screen number, so one sent for an earlier form is accepted if it also
    // fits this one.
    while (const auto message = next()) {
      if (auto input = input_on(form, *message)) return *input;
    }
    return {};  // Input::Kind::end: the window is closed
  }

  // Every message the page sends is checked against the screen it meets.
  void refuse(const Input&, std::string_view) override {}

  void beep() override { channel_->tell(R"({"t":"bell"})"); }

  // May be called more than once; only the first call closes the channel.
  void finish() override {
    if (finished_) return;
    finished_ = true;
    channel_->close(R"({"t":"end"})");
  }

  std::optional<std::string> refusal() const override { return std::nullopt; }

 private:
  // The answer to the screen just shown; nothing once the page is gone.
  std::optional<Answer> answer(std::string screen) {
    // The caller has already raised `screen_` while building the message, so it holds the number
    // the answer must carry.
    channel_->show(std::move(screen));
    while (const auto message = next())
      if (const auto got = answer_to(screen_, *message)) return got;
    return std::nullopt;
  }

  // The page's next message; nothing once the page has been gone for the
  // grace time, or for good, or once a signal asked the window to end.
  std::optional<std::string> next() {
    while (!abandoned_ && stop_signal_received() == 0) {
      const auto lost = channel_->unconnected_since();
      // While a browser is connected the wait is cut into one-second slices, so that a lost
      // connection or a stop signal is noticed. Once lost, it runs to the end of the grace: lost
      // at 10 s with 60 s of grace, it ends at 70 s.
      const auto until = lost ? *lost + grace_ : Clock::now() + std::chrono::seconds(1);
      if (lost && (!channel_->reconnects() || Clock::now() >= until)) {
        abandoned_ = true;
        break;
      }
      // Nothing received is only a timeout here; the loop then looks at the connection again.
      if (auto message = channel_->receive(until)) return message;
    }
    return std::nullopt;
  }

  std::unique_ptr<Channel> channel_;
  std::chrono::milliseconds grace_;
  std::size_t screen_ = 0;
  bool abandoned_ = false;
  bool finished_ = false;
};

}  // namespace

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto at = utf8_at(text, i);
    const char32_t c = at ? at->first : replacement;
    // A bad byte is skipped alone and decoding resumes at the next, so C3 28 becomes U+FFFD
    // followed by "(".
    i += at ? at->second : 1;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(c));
      out += code;
    } else {
      cp1252::append_utf8(out, c);
    }
  }
  return out + "\"";
}

std::string form_message(const Form& form, std::size_t screen, std::size_t heard) {
  Json j;
  j.raw("{").str("t", "form").num("n", screen).num("heard", heard);
  j.str("title", form.title).str("id", form.id);
  // Without a focus the member is still written, as null.
  if (form.focus)
    j.num("focus", *form.focus);
  else
    j.key("focus").raw("null");
  j.key("controls").raw("[");
  for (const Form::Control& control : form.controls) {
    j.comma().raw("{");
    std::visit(ControlJson{j}, control);
    j.raw("}");
  }
  return j.raw("]}").take();
}

std::string page_message(const Page& page, const std::vector<std::string>* items,
                         std::size_t screen, std::size_t current) {
  Json j;
  j.raw("{").str("t", items ? "list" : "page").num("n", screen).str("title", page.title);
  j.strings("lines", page.lines).str("keys", page.keys).key("sections").raw("[");
  for (const Section& section : page.sections) {
    j.comma().raw("{").str("heading", section.heading).strings("paragraphs", section.paragraphs);
    j.key("values").raw("[");
    for (const auto& v : section.values)
      j.comma().raw("{").str("label", v.label).str("value", v.value).raw("}");
    j.raw("]").strings("columns", section.columns).key("rows").raw("[");
    for (const auto& row : section.rows)
      j.comma().raw("{").strings("cells", row.cells).num("depth", row.depth).raw("}");
    j.raw("]}");
  }
  j.raw("]");
  // Written after the sections, and only for a list; `current` is ignored for a plain page.
  if (items) j.strings("items", *items).num("current", current);
  return j.raw("}").take();
}

std::string box_message(std::string_view title, std::string_view text, std::size_t screen) {
  Json j;
  return j.raw("{")
      .str("t", "box")
      .num("n", screen)
      .str("title", title)
      .str("text", text)
      .raw("}")
      .take();
}

std::unique_ptr<Backend> backend(std::unique_ptr<Channel> channel,
                                 std::chrono::milliseconds grace) {
  return std::make_unique<Web>(std::move(channel), grace);
}

std::chrono::milliseconds grace_from_environment() {
  using namespace std::chrono;
  if (const char* s = std::getenv("APP_SCREEN_WEB_GRACE")) {
    char* end = nullptr;
    const double seconds = std::strtod(s, &end);
    // The whole value must be a number from 0 to under a day, which also rejects NaN and keeps the
    // cast in range. "1.5" gives 1500 ms; "5s" or an empty value silently falls back to 60
    // seconds.
    if (end != s && *end == '\0' && seconds >= 0 && seconds < 86400)
      return milliseconds(static_cast<long long>(seconds * 1000));
  }
  return seconds(60);
}

}  // namespace appscreen::web

namespace appscreen {

app::Result<> use_web(std::string_view where) {
  // Listening comes first, so a failure returns before `use` is called and installs nothing.
  auto channel = web::listen(where);
  if (!channel) return app::Failure{channel.error()};
  use(web::backend(std::move(*channel), web::grace_from_environment()));
  return {};
}

}  // namespace appscreen
