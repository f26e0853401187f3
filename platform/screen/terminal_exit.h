// Giving the terminal back from every way out: the end of the screens, a
// second stop signal, the signals that end the process where it stands, the
// run-time's fatal end and an exception that nobody catches. What leaves
// curses mode is kept from the start, to be sent without curses.
#pragma once

#include <string_view>

#include "modcall/result.h"

namespace appscreen::terminal {

// Before curses takes the terminal on `fd`: its modes as they are now, and,
// once per process, every way out taken, so that curses keeps its hands off
// these signals. The reason, when the modes cannot be read.
[[nodiscard]] app::Result<> keep_modes_and_take_ways_out(int fd);
// Once curses has the terminal: what leaves curses mode from here on, the
// terminal's own strings that leave the alternate screen, reset the keypad
// and attributes and show the cursor, taken from terminfo; `also` adds to
// them.
void give_back_from_terminfo();
void give_back_also(std::string_view text);
// A string capability of the terminal started; nullptr when it has none.
[[nodiscard]] const char* terminfo_string(const char* name);
// Straight to the terminal, past curses: for the strings that change a mode
// of the terminal itself. Safe inside a signal handler.
void send(std::string_view text) noexcept;
// In curses mode: there is something to give back.
[[nodiscard]] bool owed();
void set_owed(bool owed);
// Leaves curses mode without curses, once; safe inside a signal handler.
void give_back() noexcept;

}  // namespace appscreen::terminal
