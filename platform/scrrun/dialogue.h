// The dialogue of the screen set "PGMS\KST\KSTP2210": what the window
// "WIN-KSTP2210" keeps between the program's calls, what the user's keys
// and a script's actions do to SCREEN-DATA, and which event each hands to
// the program. It draws nothing; the window's look is window.h's.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "modcall/outside/screen_control.h"
#include "modcall/outside/screen_data.h"
#include "modcall/appscreen/screen.h"
#include "platform/scrrun/actions.h"

namespace scrrun {

using outside::ScreenControl;
using outside::ScreenData;

using outside::object::about;
using outside::object::detail_window;
using outside::object::level_check;
using outside::object::main_window;
using outside::object::option_selector;
using outside::object::serial_number;

// The function keys of the window; Esc and the digit do the same.
inline constexpr int help_key = 1;
inline constexpr int ctx_help_key = 2;
inline constexpr int query_key = 5;
inline constexpr int detail_key = 6;
inline constexpr int refresh_key = 7;
inline constexpr int about_key = 9;
inline constexpr int quit_key = 10;

// What a click on the window points at (Key::Name::point): the serial-number
// field, or option N from 1.
inline constexpr int serial_spot = 0;

// Whether the control block names the one screen set served here.
[[nodiscard]] bool serves(const ScreenControl& control);

// How many options OPTION-COUNT offers: 0 unless it holds digits.
[[nodiscard]] std::size_t option_count(const ScreenData& data);
// The description on OPTION-LIST line `index` (from 0), all 55 bytes.
[[nodiscard]] std::string_view option_text(const ScreenData& data, std::size_t index);

enum class Focus { serial, options };

class Dialogue {
 public:
  // SCRRUN is called again. Takes up the set, starting it when it is not
  // running (the highlighted option is then chosen, unless the program holds
  // a choice already); an "S" for the running set continues it. A message for a
  // status is shown from here on and STATUS-CODE goes back to "00000". True
  // when an event is handed over at once: the one waiting behind the
  // validation of the serial number, or the validation of a number that
  // came back from the detail window.
  bool take_up(ScreenData& data);
  // What the user did next, taken as steps to run.
  void take(const appscreen::Input& input);
  // Runs the steps taken until one hands an event over to the program
  // (true, with the event in SCREEN-DATA) or none is left (false).
  bool run(ScreenData& data);

  [[nodiscard]] Focus focus() const { return focus_; }
  [[nodiscard]] std::size_t cursor() const { return cursor_; }
  [[nodiscard]] std::size_t highlight() const { return highlight_; }
  // The message line: the program's message or the window's own notice.
  [[nodiscard]] const std::string& message() const { return message_; }
  // Whether that message speaks of the serial number: a key the field
  // refused, or a number that its validation or a launch did not take.
  [[nodiscard]] bool serial_in_error() const { return !message_.empty() && message_on_serial_; }

 private:
  struct Event {
    char code;
    std::string_view object;
    bool ends = false;
  };
  struct Step {
    enum class Kind {
      key,
      focus_serial,
      focus_options,
      clear,
      select,
      place_cursor,        // `number`: where in the field
      query_after_choice,  // F5, once the choice before it came back without a message
    } kind;
    appscreen::Key key{};
    std::size_t number = 0;
    appscreen::Input from{};  // select: the script's action, refused when out of range
  };

  void take(WindowAction action, const appscreen::Input& input);
  void start(const ScreenData& data);
  void hand_over(ScreenData& data, const Event& event);
  bool on_serial(ScreenData& data, const appscreen::Key& key);
  bool on_options(ScreenData& data, const appscreen::Key& key);
  bool on_function(ScreenData& data, int number);
  void on_point(const appscreen::Key& key);
  bool apply(ScreenData& data, const Step& step);
  bool leave_serial(ScreenData& data);
  void enter_serial(const ScreenData& data);
  bool after_serial(ScreenData& data, const Event& event);
  bool refuse_launch(const ScreenData& data, std::string text);
  bool move_to(ScreenData& data, std::size_t index);
  bool choose(ScreenData& data);
  void type(ScreenData& data, char32_t c);
  void erase(ScreenData& data, std::size_t at);
  void notice(std::string text);

  bool running_ = false;
  Focus focus_ = Focus::serial;
  std::size_t cursor_ = 0;
  std::size_t highlight_ = 0;
  app::Chars<15> serial_on_entry_{};   // when the field got the focus
  app::Chars<15> serial_at_return_{};  // when the program last got an event
  bool validating_ = false;            // the program has the number to validate
  bool serial_accepted_ = false;       // its last validation brought no message
  bool refreshing_ = false;            // the program has the list to load again
  bool has_pending_ = false;
  Event pending_{' ', main_window};
  std::deque<Step> steps_;
  std::string message_;
  bool message_on_serial_ = false;
};

}  // namespace scrrun
