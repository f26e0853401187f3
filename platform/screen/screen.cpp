// The screen service: chooses its back-end once per process and hands it
// every call.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <utility>

#include "modcall/appscreen/screen.h"
#include "modcall/module_call.h"
#include "platform/screen/backend.h"
#include "platform/screen/terminal_library.h"

namespace appscreen {
namespace {

// The chosen back-end, destroyed at the end of the process unless it may
// outlive it: then it stays, reachable from `outliving`, and the end of
// the process costs nothing for it.
class Chosen {
 public:
  Chosen() = default;
  Chosen(const Chosen&) = delete;
  Chosen& operator=(const Chosen&) = delete;
  ~Chosen() {
    if (backend_ && backend_->may_outlive_the_process()) outliving = backend_.release();
  }

  Chosen& operator=(std::unique_ptr<Backend> backend) {
    backend_ = std::move(backend);
    return *this;
  }
  explicit operator bool() const { return backend_ != nullptr; }
  Backend* operator->() const { return backend_.get(); }
  Backend& operator*() const { return *backend_; }

 private:
  static inline Backend* outliving = nullptr;
  std::unique_ptr<Backend> backend_;
};

Chosen chosen;

// The declared actions, whose words point into their own copies.
std::deque<std::string> declared_words;
std::vector<ActionSpelling> declared;

// Whether a form was ever shown, and what a box said before the first one.
bool form_shown = false;
std::optional<std::string> message_before_forms;

// The back-end that the environment names for any host: nothing when it
// names none, or the reason it cannot be had.
app::Result<std::unique_ptr<Backend>> chosen_by_environment() {
  if (const char* web = std::getenv("APP_SCREEN_WEB"); web && *web) {
    auto served = web_from_environment();  // says why it cannot
    if (!served) return app::Failure{"APP_SCREEN_WEB: the window cannot be served there"};
    return served;
  }
  if (const char* script = std::getenv("APP_SCREEN_SCRIPT"); script && *script) {
    auto loaded = load_script(script, {}, UnknownWords::check_when_met);
    if (!loaded) return app::Failure{"APP_SCREEN_SCRIPT: " + loaded.error()};
    modcall::keep_trace_out_of(script, "the script being played");
    return loaded;
  }
  return std::unique_ptr<Backend>();
}

// The terminal is started on first use, so a host that never shows a screen
// never touches it. A script that the environment names but that cannot be
// played shows no screen at all, rather than a terminal that no one expects.
Backend& chosen_backend() {
  if (!chosen) {
    auto named = chosen_by_environment();
    if (!named) std::fprintf(stderr, "%s\n", named.error().c_str());
    chosen = named ? std::move(*named) : no_screen();
  }
  if (!chosen) {
    auto terminal = start_terminal_from_library();
    chosen = terminal ? std::move(*terminal) : no_screen();
  }
  return *chosen;
}

// For a screen: the stop signals are the screens' while it is up.
Backend& backend() {
  Backend& screens = chosen_backend();
  if (screens.shows_screens()) take_stop_signals();
  return screens;
}

}  // namespace

void use(std::unique_ptr<Backend> backend) {
  chosen = std::move(backend);
  if (chosen && chosen->shows_screens()) take_stop_signals();
}

app::Result<> use_script(const std::string& path, std::span<const ActionSpelling> actions,
                         UnknownWords unknown) {
  auto script = load_script(path, actions, unknown);
  if (!script) return app::Failure{script.error()};
  modcall::keep_trace_out_of(path, "the script being played");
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

app::Result<> use_default() {
  auto named = chosen_by_environment();
  if (!named) return app::Failure{named.error()};
  if (!*named) return use_terminal();
  use(std::move(*named));
  return {};
}

app::Result<> use_terminal() {
  auto terminal = start_terminal_from_library();
  if (!terminal) return app::Failure{terminal.error()};
  use(std::move(*terminal));
  return {};
}

void finish() {
  if (chosen) chosen->finish();
  leave_stop_signals();
}

int stop_signal() { return stop_signal_received(); }

void suspend() {
  if (chosen) chosen->suspend();
  leave_stop_signals();
}

std::optional<std::string> script_error() { return chosen ? chosen->refusal() : std::nullopt; }

bool available() { return chosen_backend().shows_screens(); }

void show_page(const Page& page) { backend().show_page(page); }

std::optional<std::size_t> choose(const Page& page, const std::vector<std::string>& items,
                                  std::size_t current) {
  return backend().choose(page, items, current);
}

std::optional<std::string> message_without_window() {
  return form_shown ? std::nullopt : message_before_forms;
}
void message_box(std::string_view title, std::string_view text) {
  if (!form_shown) message_before_forms = text;
  backend().message_box(title, text);
}

void busy_on(std::string_view text) { backend().busy_on(text); }

void busy_off() { backend().busy_off(); }

Input next_input(const Form& form) {
  form_shown = true;
  return backend().next_input(form);
}

// Neither starts the terminal: both only answer a screen already shown.
void refuse(const Input& input, std::string_view expected) {
  if (chosen) chosen->refuse(input, expected);
}

void beep() {
  if (chosen) chosen->beep();
}

}  // namespace appscreen
