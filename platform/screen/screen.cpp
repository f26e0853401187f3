// The screen service: decides once per process whether screens go to the
// terminal, to a script's output, or nowhere, and shows pages in that mode.
#include <algorithm>
#include <cstdio>

#include "platform/screen/modes.h"
#include "platform/screen/screen.h"

namespace appscreen {
namespace {

enum class Mode { undecided, terminal, script, none };
Mode mode = Mode::undecided;

// The terminal is started lazily, so a host that never shows a screen
// never touches it.
Mode current_mode() {
  if (mode == Mode::undecided) mode = terminal::start() ? Mode::terminal : Mode::none;
  return mode;
}

bool leaves(const Key& key) {
  return key.name == Key::Name::enter || key.name == Key::Name::escape ||
         (key.name == Key::Name::function && key.number == 10);
}

// Arrows and page keys scroll a page longer than the terminal.
std::size_t scrolled(std::size_t first, const Key& key, std::size_t fit, std::size_t rows) {
  const std::size_t last = rows > fit ? rows - fit : 0;
  const std::size_t page = std::max<std::size_t>(fit, 1);
  switch (key.name) {
    case Key::Name::up:
      return first > 0 ? first - 1 : 0;
    case Key::Name::down:
      return std::min(first + 1, last);
    case Key::Name::page_up:
      return first > page ? first - page : 0;
    case Key::Name::page_down:
      return std::min(first + page, last);
    default:
      return std::min(first, last);
  }
}

void show_page_on_terminal(const Page& page) {
  const Form form = page_form(page);
  const std::size_t body = form.rows.size() - form.footer;
  for (std::size_t first = 0;;) {
    terminal::draw(form, first);
    const auto key = terminal::read_key();
    if (!key || leaves(*key)) return;
    first = scrolled(first, *key, terminal::fit(form), body);
  }
}

void show_page_in_script(const Page& page) {
  const Input input = script::next(page_form(page));
  if (input.verb == Input::Verb::end || input.verb == Input::Verb::ok ||
      input.verb == Input::Verb::back)
    return;
  refuse(input, "\"ok\" or \"back\" for the page \"" + page.title + "\"");
}

// The first body row to draw so that `row` is in sight.
std::size_t in_sight(std::size_t first, std::size_t row, std::size_t fit) {
  if (row < first) return row;
  if (fit > 0 && row >= first + fit) return row - fit + 1;
  return first;
}

std::optional<std::size_t> choose_on_terminal(const Page& page,
                                              const std::vector<std::string>& items) {
  std::size_t highlight = 0;
  std::size_t first = 0;
  for (;;) {
    const Form form = page_form(page, items, highlight);
    first = in_sight(first, item_row(page, highlight), terminal::fit(form));
    terminal::draw(form, first);
    const auto key = terminal::read_key();
    if (!key) return std::nullopt;
    switch (key->name) {
      case Key::Name::enter:
        if (!items.empty()) return highlight;
        break;
      case Key::Name::up:
        if (highlight > 0) --highlight;
        break;
      case Key::Name::down:
        if (highlight + 1 < items.size()) ++highlight;
        break;
      default:
        if (leaves(*key)) return std::nullopt;
    }
  }
}

std::optional<std::size_t> choose_in_script(const Page& page,
                                            const std::vector<std::string>& items) {
  const Input input = script::next(page_form(page, items));
  if (input.verb == Input::Verb::pick && input.number >= 1 && input.number <= items.size())
    return input.number - 1;
  if (input.verb != Input::Verb::end && input.verb != Input::Verb::back)
    refuse(input, "\"pick 1\" to \"pick " + std::to_string(items.size()) +
                      "\" or \"back\" for the list \"" + page.title + "\"");
  return std::nullopt;
}

}  // namespace

bool use_script(const std::string& path, std::string& error) {
  if (!script::load(path, error)) return false;
  mode = Mode::script;
  return true;
}

void finish() {
  if (mode == Mode::terminal) terminal::stop();
  if (mode == Mode::script) std::fflush(stdout);
}

std::optional<std::string> script_error() { return script::error(); }

bool available() { return current_mode() != Mode::none; }

void show_page(const Page& page) {
  switch (current_mode()) {
    case Mode::terminal:
      return show_page_on_terminal(page);
    case Mode::script:
      return show_page_in_script(page);
    default:
      return;
  }
}

std::optional<std::size_t> choose(const Page& page, const std::vector<std::string>& items) {
  switch (current_mode()) {
    case Mode::terminal:
      return choose_on_terminal(page, items);
    case Mode::script:
      return choose_in_script(page, items);
    default:
      return std::nullopt;
  }
}

void message_box(std::string_view title, std::string_view text) {
  switch (current_mode()) {
    case Mode::terminal:
      return terminal::message_box(title, text);
    case Mode::script:
      return script::print_line("!!! " + std::string(title) + ": " + std::string(text));
    default:
      std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(),
                   static_cast<int>(text.size()), text.data());
  }
}

void busy_on(std::string_view text) {
  switch (current_mode()) {
    case Mode::terminal:
      return terminal::busy_on(text);
    case Mode::script:
      return script::print_line("... " + std::string(text));
    default:
      return;
  }
}

// The next screen drawn replaces the indicator.
void busy_off() {}

Input next_input(const Form& form) {
  switch (current_mode()) {
    case Mode::terminal: {
      terminal::draw(form);
      Input input;
      if (const auto key = terminal::read_key()) {
        input.verb = Input::Verb::key;
        input.key = *key;
      }
      return input;
    }
    case Mode::script:
      return script::next(form);
    default:
      return {};
  }
}

// Neither starts the terminal: both only answer a screen already shown.
void refuse(const Input& input, std::string_view expected) {
  if (mode == Mode::script) script::refuse(input, expected);
}

void beep() {
  if (mode == Mode::terminal) terminal::bell();
}

}  // namespace appscreen
