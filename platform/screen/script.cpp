// The screen service from a script: one user action a line, every screen
// printed to standard output as text before the action that answers it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <span>
#include <utility>

#include "modcall/cp1252.h"
#include "modcall/field.h"
#include "modcall/result.h"
#include "platform/screen/backend.h"
#include "platform/screen/grid.h"
#include "platform/screen/page_form.h"
#include "platform/screen/page_layout.h"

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

}  // namespace

bool generic_action(std::string_view word) {
  return std::ranges::find(generic_actions, word, &Spelling::word) != generic_actions.end();
}

namespace {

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
  std::string line;     // as written, for the echo and for errors
  bool checked = true;  // false: a word no one knew when the script was read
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

std::string_view first_word(std::string_view line) {
  return line.substr(0, line.find_first_of(" \t"));
}

// One action from a line that is neither blank nor a comment, or the reason
// the line is not an action.
app::Result<Input> parse(std::string_view line, std::span<const ActionSpelling> actions) {
  const auto gap = line.find_first_of(" \t");
  const std::string_view word = first_word(line);
  const std::string_view rest =
      gap == std::string_view::npos ? std::string_view{} : trimmed(line.substr(gap));
  const auto spelling = spelling_of(word, actions);
  if (!spelling) return app::Failure{"unknown action \"" + std::string(word) + "\""};
  Input input;
  input.kind = spelling->kind;
  if (input.kind == Kind::action) input.action = word;
  switch (spelling->argument) {
    case Argument::none:
      if (rest.empty()) return input;
      return app::Failure{"\"" + std::string(word) + "\" takes nothing after it"};
    case Argument::text:
      input.text = rest;
      if (!rest.empty()) return input;
      return app::Failure{"\"" + std::string(word) + "\" needs the text to type"};
    case Argument::number:
      if (const auto n = positive_number(rest)) {
        input.number = *n;
        return input;
      }
      return app::Failure{"\"" + std::string(word) + "\" needs a number from 1"};
    case Argument::key:
      if (const auto key = key_named(rest)) {
        input.key = *key;
        return input;
      }
      return app::Failure{"unknown key \"" + std::string(rest) + "\""};
  }
  return app::Failure{"unknown action \"" + std::string(word) + "\""};
}

// Everything reaches standard output as it is printed, a screen with the
// action that answers it in one write, so that a run that ends by a signal
// has left everything it showed.
void print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The rows of the grid as lines, each without the spaces that end it, with
// room for `more` after them.
std::string printed(const Grid& grid, std::size_t more = 0) {
  std::size_t size = more;
  for (const auto& row : grid.rows) size += row.size() + 1;
  std::string text;
  text.reserve(size);
  for (const auto& row : grid.rows) {
    text += app::without_trailing_spaces(row);
    text += '\n';
  }
  return text;
}

// How a script shows the action it takes, after the screen it answers.
constexpr std::string_view echo = ">>> ";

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

std::string key_name(const Key& key) {
  if (key.name == Key::Name::function) return "f" + std::to_string(key.number);
  for (const auto& [word, name] : key_names)
    if (name == key.name) return std::string(word);
  return {};
}

namespace {

class Script final : public Backend {
 public:
  Script(std::string path, std::vector<Action> actions)
      : path_(std::move(path)), actions_(std::move(actions)) {}

  bool shows_screens() const override { return true; }

  void show_page(const Page& page) override {
    const Input input = next_input_on(page_grid(laid_out(page)));
    if (input.kind == Kind::end || input.kind == Kind::ok || input.kind == Kind::back) return;
    refuse(input, "\"ok\" or \"back\" for the page \"" + page.title + "\"");
  }

  std::optional<std::size_t> choose(const Page& page, const std::vector<std::string>& items,
                                    std::size_t current) override {
    const Input input = next_input_on(page_grid(laid_out(page), items, current));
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

  Input next_input(const Form& form) override { return next_input_on(kept_.of(form)); }

  void refuse(const Input& input, std::string_view expected) override {
    const auto it = std::find_if(actions_.begin(), actions_.end(),
                                 [&](const Action& a) { return a.input.line == input.line; });
    const std::string written = it != actions_.end() ? it->line : "";
    stop(input.line, "\"" + written + "\" does not fit here; expected " + std::string(expected));
  }

  void beep() override {}

  // An action left over when the screens are done had nothing to act on,
  // unless a signal ended them first.
  void finish() override {
    // A script that never met a form (a window that did not open, a run
    // refused before it) has no line out of place: the run says why it ended.
    if (next_ > 0 && next_ < actions_.size() && stop_signal_received() == 0)
      refuse(actions_[next_].input, "nothing more: the screens have ended");
    std::fflush(stdout);
  }

  std::optional<std::string> refusal() const override { return error_; }

  // Every screen and line has reached standard output as it was printed.
  bool may_outlive_the_process() const override { return true; }

 private:
  // Prints the grid, then takes the next action and echoes it. A line not
  // checked yet is checked now, against the actions the forms have declared.
  // A stop signal ends the script where it stands.
  Input next_input_on(const Grid& grid) {
    if (error_ || next_ >= actions_.size() || stop_signal_received() != 0) {
      print(printed(grid));
      return {};
    }
    Action& action = actions_[next_++];
    std::string text = printed(grid, echo.size() + action.line.size() + 1);
    text.append(echo).append(action.line) += '\n';
    print(text);
    if (!action.checked) {
      auto input = parse(action.line, declared_actions());
      if (!input) {
        stop(action.input.line, input.error());
        return {};
      }
      input->line = action.input.line;
      action.input = std::move(*input);
      action.checked = true;
    }
    return action.input;
  }

  // Reported on standard error, after the program's name, as the script's
  // FILE:LINE; the script counts as over from here on.
  void stop(std::size_t line, std::string_view why) {
    if (error_) return;
    error_ = path_ + ":" + std::to_string(line) + ": " + std::string(why);
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error_->c_str());
  }

  static void print_line(std::string_view line) { print(std::string(line) + "\n"); }

  std::string path_;
  std::vector<Action> actions_;
  std::size_t next_ = 0;
  std::optional<std::string> error_;
  KeptGrid kept_;
};

// A script is a person's typing: anything larger is not one (a device
// such as /dev/zero, a log given by mistake), and is refused before it
// fills the memory.
constexpr std::size_t largest_script = std::size_t{16} * 1024 * 1024;

// The file's descriptor, closed on every way out.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_;
};

// The whole file, up to the bound; read a piece at a time, so that a short
// script costs no more than its size. Read by the system's calls rather
// than a file stream, whose many functions the dynamic loader would bind
// at every start.
app::Result<std::string> script_text(const std::string& path) {
  const OpenFile file(path);
  if (file.fd() < 0) return app::Failure{"cannot read the script " + path};
  std::string text;
  std::array<char, std::size_t{4} * 1024> piece{};
  for (;;) {
    const ssize_t got = ::read(file.fd(), piece.data(), piece.size());
    if (got == 0) return text;
    if (got < 0) {
      if (errno == EINTR) continue;
      return app::Failure{"cannot read the script " + path};
    }
    text.append(piece.data(), static_cast<std::size_t>(got));
    if (text.size() > largest_script)
      return app::Failure{"the script " + path + " is larger than 16 MiB: it is not a script"};
  }
}

}  // namespace

app::Result<std::unique_ptr<Backend>> load_script(const std::string& path,
                                                  std::span<const ActionSpelling> actions,
                                                  UnknownWords unknown) {
  auto text = script_text(path);
  if (!text) return app::Failure{text.error()};
  std::vector<Action> loaded;
  loaded.reserve(static_cast<std::size_t>(std::ranges::count(*text, '\n')) + 1);
  std::string_view rest = *text;
  for (std::size_t number = 1; !rest.empty(); ++number) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = trimmed(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.empty() || line.front() == '#') continue;
    if (unknown == UnknownWords::check_when_met && !spelling_of(first_word(line), actions)) {
      Input later;
      later.line = number;
      loaded.push_back({std::move(later), std::string(line), false});
      continue;
    }
    auto input = parse(line, actions);
    if (!input) return app::Failure{path + ":" + std::to_string(number) + ": " + input.error()};
    input->line = number;
    loaded.push_back({std::move(*input), std::string(line)});
  }
  return std::unique_ptr<Backend>(std::make_unique<Script>(path, std::move(loaded)));
}

}  // namespace appscreen
