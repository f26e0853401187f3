// The screen service: chooses its back-end once per process and hands it
// every call.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <utility>

#include "platform/screen/backend.h"
#include "platform/screen/screen.h"

namespace appscreen {
namespace {

std::unique_ptr<Backend> chosen;

// The declared actions, whose words point into their own copies.
std::deque<std::string> declared_words;
std::vector<ActionSpelling> declared;

// The back-end that the environment names for any host, or nothing when it
// names none. A script that cannot be played shows no screen at all, rather
// than a terminal that no one expects.
std::unique_ptr<Backend> chosen_by_environment() {
  if (const char* script = std::getenv("APP_SCREEN_SCRIPT"); script && *script) {
    auto loaded = load_script(script, {}, UnknownWords::check_when_met);
    if (loaded) return std::move(*loaded);
    std::fprintf(stderr, "APP_SCREEN_SCRIPT: %s\n", loaded.error().c_str());
    return no_screen();
  }
  return nullptr;
}

// The terminal is started on first use, so a host that never shows a screen
// never touches it.
Backend& backend() {
  if (!chosen) chosen = chosen_by_environment();
  if (!chosen) chosen = start_terminal();
  if (!chosen) chosen = no_screen();
  return *chosen;
}

}  // namespace

void use(std::unique_ptr<Backend> backend) { chosen = std::move(backend); }

app::Result<> use_script(const std::string& path, std::span<const ActionSpelling> actions) {
  auto script = load_script(path, actions);
  if (!script) return app::Failure{script.error()};
  use(std::move(*script));
  return {};
}

void declare_actions(std::span<const ActionSpelling> actions) {
  for (const ActionSpelling& action : actions) {
    const auto known = std::ranges::find(declared, action.word, &ActionSpelling::word);
    if (known != declared.end())
      known->argument = action.argument;
    else
      declared.push_back({declared_words.emplace_back(action.word), action.argument});
  }
}

std::span<const ActionSpelling> declared_actions() { return declared; }

void finish() {
  if (chosen) chosen->finish();
}

std::optional<std::string> script_error() { return chosen ? chosen->refusal() : std::nullopt; }

bool available() { return backend().shows_screens(); }

void show_page(const Page& page) { backend().show_page(page); }

std::optional<std::size_t> choose(const Page& page, const std::vector<std::string>& items) {
  return backend().choose(page, items);
}

void message_box(std::string_view title, std::string_view text) {
  backend().message_box(title, text);
}

void busy_on(std::string_view text) { backend().busy_on(text); }

void busy_off() { backend().busy_off(); }

Input next_input(const Form& form) { return backend().next_input(form); }

// Neither starts the terminal: both only answer a screen already shown.
void refuse(const Input& input, std::string_view expected) {
  if (chosen) chosen->refuse(input, expected);
}

void beep() {
  if (chosen) chosen->beep();
}

}  // namespace appscreen
