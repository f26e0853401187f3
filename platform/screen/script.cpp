// The screen service from a script: one user action a line, every screen
// printed to standard output as text before the action that answers it.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <span>
#include <utility>

#include "common/cp1252.h"
#include "common/field.h"
#include "platform/screen/backend.h"
#include "platform/screen/page_form.h"

namespace appscreen {
namespace {

using Kind = Input::Kind;

enum class Argument { none, text, number, key };

struct Spelling {
  std::string_view word;
  Kind kind;
  Argument argument;
};

// What every script knows, whatever forms it meets.
constexpr std::array generic_actions = {
    Spelling{"key", Kind::key, Argument::key},
    Spelling{"ok", Kind::ok, Argument::none},
    Spelling{"back", Kind::back, Argument::none},
    Spelling{"pick", Kind::pick, Argument::number},
};

Argument argument_of(ActionSpelling::Argument argument) {
  switch (argument) {
    case ActionSpelling::Argument::none:
      break;
    case ActionSpelling::Argument::text:
      return Argument::text;
    case ActionSpelling::Argument::number:
      return Argument::number;
  }
  return Argument::none;
}

// How `word` is spelt, among the generic actions or the forms' own.
std::optional<Spelling> spelling_of(std::string_view word,
                                    std::span<const ActionSpelling> actions) {
  for (const auto& generic : generic_actions)
    if (generic.word == word) return generic;
  for (const auto& action : actions)
    if (action.word == word)
      return Spelling{action.word, Kind::action, argument_of(action.argument)};
  return std::nullopt;
}

constexpr std::array<std::pair<std::string_view, Key::Name>, 15> key_names = {{
    {"enter", Key::Name::enter},
    {"tab", Key::Name::tab},
    {"backtab", Key::Name::back_tab},
    {"up", Key::Name::up},
    {"down", Key::Name::down},
    {"left", Key::Name::left},
    {"right", Key::Name::right},
    {"home", Key::Name::home},
    {"end", Key::Name::end},
    {"pageup", Key::Name::page_up},
    {"pagedown", Key::Name::page_down},
    {"backspace", Key::Name::backspace},
    {"delete", Key::Name::del},
    {"esc", Key::Name::escape},
    {"resize", Key::Name::resize},
}};

struct Action {
  Input input;
  std::string line;  // as written, for the echo and for errors
};

std::string_view trimmed(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::optional<std::size_t> positive_number(std::string_view s) {
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc{} || end != s.data() + s.size() || n == 0) return std::nullopt;
  return n;
}

// One action from a line that is neither blank nor a comment; the reason
// when the line is not an action.
bool parse(std::string_view line, std::span<const ActionSpelling> actions, Input& input,
           std::string& why) {
  const auto gap = line.find_first_of(" \t");
  const std::string_view word = line.substr(0, gap);
  const std::string_view rest =
      gap == std::string_view::npos ? std::string_view{} : trimmed(line.substr(gap));
  const auto spelling = spelling_of(word, actions);
  if (!spelling) {
    why = "unknown action \"" + std::string(word) + "\"";
    return false;
  }
  input.kind = spelling->kind;
  if (input.kind == Kind::action) input.action = word;
  switch (spelling->argument) {
    case Argument::none:
      if (rest.empty()) return true;
      why = "\"" + std::string(word) + "\" takes nothing after it";
      return false;
    case Argument::text:
      input.text = rest;
      if (!rest.empty()) return true;
      why = "\"" + std::string(word) + "\" needs the text to type";
      return false;
    case Argument::number:
      if (const auto n = positive_number(rest)) {
        input.number = *n;
        return true;
      }
      why = "\"" + std::string(word) + "\" needs a number from 1";
      return false;
    case Argument::key:
      if (const auto key = key_named(rest)) {
        input.key = *key;
        return true;
      }
      why = "unknown key \"" + std::string(rest) + "\"";
      return false;
  }
  return false;
}

// Every screen reaches standard output as it is printed, so that a run that
// ends by a signal has left everything it showed.
void print_rows(const Form& form) {
  for (const auto& row : form.rows) {
    const std::string_view text = app::without_trailing_spaces(row);
    std::printf("%.*s\n", static_cast<int>(text.size()), text.data());
  }
  std::fflush(stdout);
}

}  // namespace

std::optional<Key> key_named(std::string_view name) {
  const std::string wanted = lower(name);
  for (const auto& [word, key] : key_names)
    if (word == wanted) return Key{key};
  if (wanted == "space") return Key{Key::Name::character, U' '};
  if (wanted.size() >= 2 && wanted[0] == 'f')
    if (const auto n = positive_number(std::string_view(wanted).substr(1)); n && *n <= 12)
      return Key{Key::Name::function, 0, static_cast<int>(*n)};
  if (const std::u32string c = cp1252::decode_utf8(name); c.size() == 1 && c[0] != U'\uFFFD')
    return Key{Key::Name::character, c[0]};
  return std::nullopt;
}

namespace {

class Script final : public Backend {
 public:
  explicit Script(std::vector<Action> actions) : actions_(std::move(actions)) {}

  bool shows_screens() const override { return true; }

  void show_page(const Page& page) override {
    const Input input = next_input(page_form(page));
    if (input.kind == Kind::end || input.kind == Kind::ok || input.kind == Kind::back) return;
    refuse(input, "\"ok\" or \"back\" for the page \"" + page.title + "\"");
  }

  std::optional<std::size_t> choose(const Page& page,
                                    const std::vector<std::string>& items) override {
    const Input input = next_input(page_form(page, items));
    if (input.kind == Kind::pick && input.number >= 1 && input.number <= items.size())
      return input.number - 1;
    if (input.kind != Kind::end && input.kind != Kind::back)
      refuse(input, "\"pick 1\" to \"pick " + std::to_string(items.size()) +
                        "\" or \"back\" for the list \"" + page.title + "\"");
    return std::nullopt;
  }

  // Neither needs an answer.
  void message_box(std::string_view title, std::string_view text) override {
    print_line("!!! " + std::string(title) + ": " + std::string(text));
  }
  void busy_on(std::string_view text) override { print_line("... " + std::string(text)); }
  void busy_off() override {}

  // Prints the form, then takes the next action and echoes it.
  Input next_input(const Form& form) override {
    print_rows(form);
    if (error_ || next_ >= actions_.size()) return {};
    const Action& action = actions_[next_++];
    std::printf(">>> %s\n", action.line.c_str());
    std::fflush(stdout);
    return action.input;
  }

  // Reported on standard error; the script counts as over from here on.
  void refuse(const Input& input, std::string_view expected) override {
    if (error_) return;
    const auto it = std::find_if(actions_.begin(), actions_.end(),
                                 [&](const Action& a) { return a.input.line == input.line; });
    const std::string written = it != actions_.end() ? it->line : "";
    error_ = "script line " + std::to_string(input.line) + ": \"" + written +
             "\" does not fit here; expected " + std::string(expected);
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", error_->c_str());
  }

  void beep() override {}

  void finish() override { std::fflush(stdout); }

  std::optional<std::string> refusal() const override { return error_; }

 private:
  static void print_line(std::string_view line) {
    std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stdout);
  }

  std::vector<Action> actions_;
  std::size_t next_ = 0;
  std::optional<std::string> error_;
};

}  // namespace

std::unique_ptr<Backend> load_script(const std::string& path,
                                     std::span<const ActionSpelling> actions, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the script " + path;
    return nullptr;
  }
  std::vector<Action> loaded;
  std::string raw;
  for (std::size_t number = 1; std::getline(in, raw); ++number) {
    const std::string_view line = trimmed(raw);
    if (line.empty() || line.front() == '#') continue;
    Action action{{}, std::string(line)};
    action.input.line = number;
    std::string why;
    if (!parse(line, actions, action.input, why)) {
      error = path + ":" + std::to_string(number) + ": " + why;
      return nullptr;
    }
    loaded.push_back(std::move(action));
  }
  return std::make_unique<Script>(std::move(loaded));
}

}  // namespace appscreen
