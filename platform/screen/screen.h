// The screen service of the platform stand-ins: one per process, shared by
// the host, the screen-set manager SCRRUN and every stand-in that shows a
// screen of its own (message box, busy indicator, help, about box, detail
// window, query modules). It runs either on the terminal (ncurses, wide
// characters) or from a script of user actions, printing every screen as
// text. All text handed to it is UTF-8; fields are converted with
// common/cp1252.h before they get here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace screen {

// ---- for the host, before the first module call ----

// Plays the user actions of a script file and prints every screen to
// standard output instead of using the terminal. False, with a reason in
// `error`, when the file cannot be read or is not a valid script.
bool use_script(const std::string& path, std::string& error);
// Leaves the terminal as it was found; the host calls it before it exits.
void finish();

// ---- for the modules ----

// A screen of its own: a title, lines of text and a line naming the keys.
struct Page {
  std::string title;
  std::vector<std::string> lines;
  std::string keys;
};

// Whether screens can be shown at all (a terminal, or a script).
[[nodiscard]] bool available();
// Shows the page until the user dismisses it.
void show_page(const Page& page);
// Shows the page with a list of items to choose from; the index chosen, or
// nothing when the user leaves without choosing.
[[nodiscard]] std::optional<std::size_t> choose(const Page& page,
                                                const std::vector<std::string>& items);
// A message box; without a terminal or script, the text goes to standard error.
void message_box(std::string_view title, std::string_view text);
// The busy indicator: up until busy_off.
void busy_on(std::string_view text);
void busy_off();

}  // namespace screen
