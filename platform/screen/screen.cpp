// The screen service: chooses its back-end once per process and hands it
// every call.
#include <memory>
#include <utility>

#include "common/module_call.h"
#include "platform/screen/backend.h"
#include "platform/screen/screen.h"

namespace appscreen {
namespace {

std::unique_ptr<Backend> chosen;

// The terminal is started on first use, so a host that never shows a screen
// never touches it.
Backend& backend() {
  if (!chosen) chosen = start_terminal();
  if (!chosen) chosen = no_screen();
  return *chosen;
}

}  // namespace

void use(std::unique_ptr<Backend> backend) { chosen = std::move(backend); }

bool use_script(const std::string& path, std::span<const ActionSpelling> actions,
                std::string& error) {
  auto script = load_script(path, actions, error);
  if (!script) return false;
  modcall::keep_trace_out_of(path, "the script being played");
  use(std::move(script));
  return true;
}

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
