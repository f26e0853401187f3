// The back-ends of the screen service. One is chosen per process, the first
// time a screen is needed or when the host asks for one, and every function
// of screen.h hands its call to it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modcall/appscreen/screen.h"

namespace appscreen {

// What screen.h promises, done one way.
class Backend {
 public:
  virtual ~Backend() = default;

  // Whether screens are shown at all.
  [[nodiscard]] virtual bool shows_screens() const = 0;
  virtual void show_page(const Page& page) = 0;
  [[nodiscard]] virtual std::optional<std::size_t> choose(const Page& page,
                                                          const std::vector<std::string>& items,
                                                          std::size_t current) = 0;
  virtual void message_box(std::string_view title, std::string_view text) = 0;
  virtual void busy_on(std::string_view text) = 0;
  virtual void busy_off() = 0;
  [[nodiscard]] virtual Input next_input(const Form& form) = 0;
  virtual void refuse(const Input& input, std::string_view expected) = 0;
  virtual void beep() = 0;
  // The screen set has ended: the output goes back to how it was found
  // until the next screen is shown.
  virtual void suspend() {}
  // The process is about to end: leave the output as it was found.
  virtual void finish() = 0;
  // The first input refused, with what was expected; nothing while none was.
  [[nodiscard]] virtual std::optional<std::string> refusal() const = 0;
  // Whether the process may end with it still standing, not destroyed:
  // so may one that holds nothing outside the process and has written out
  // everything it was given to show as it went, whose destruction would
  // only give back its memory.
  [[nodiscard]] virtual bool may_outlive_the_process() const { return false; }
};

// Every screen goes to `backend` from here on.
void use(std::unique_ptr<Backend> backend);

// The terminal, started, or why it cannot show the window: standard input
// and output are not both a terminal, or the terminal type (TERM) is not
// known or cannot move the cursor. Nothing is sent to the terminal then.
// From its start to the end of the process, the terminal is given back on
// every way out: the normal end, the run-time's fatal end, an uncaught
// exception and the signals that end a process.
[[nodiscard]] app::Result<std::unique_ptr<Backend>> start_terminal();
// SIGINT, SIGTERM and SIGHUP ask the screen set to end as F10 does, in
// every flavour: the screen service takes them while a back-end that shows
// screens has them (from when it is chosen or next draws, to the end of the
// screen set), and the host's own actions stand otherwise. A second one while
// the window ends ends the process at once, with 128 and its number. Taking
// them again while taken changes nothing.
void take_stop_signals();
void leave_stop_signals();
// What a second signal gives back before the process ends: safe inside a
// signal handler.
void before_ending_at_once(void (*give_back)() noexcept);
// The first stop signal that came while taken; 0 when none came.
[[nodiscard]] int stop_signal_received();
// Turns readable when a stop signal comes, for a back-end that waits on
// descriptors rather than in a call that the signal interrupts.
[[nodiscard]] int stop_signal_descriptor();
// A script, read and checked against the generic actions and the forms' own
// `actions`, or the reason it cannot be read or is not a valid script.
[[nodiscard]] app::Result<std::unique_ptr<Backend>> load_script(
    const std::string& path, std::span<const ActionSpelling> actions,
    UnknownWords unknown = UnknownWords::refuse);
// What declare_actions has gathered so far.
[[nodiscard]] std::span<const ActionSpelling> declared_actions();
// The web back-end when APP_SCREEN_WEB asks for it; nothing otherwise, or
// when it cannot listen where asked (the reason on standard error).
[[nodiscard]] std::unique_ptr<Backend> web_from_environment();
// No screen at all: message boxes go to standard error, the rest is dropped.
[[nodiscard]] std::unique_ptr<Backend> no_screen();

}  // namespace appscreen
