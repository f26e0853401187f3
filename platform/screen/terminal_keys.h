// Keys from the terminal: what ncurses decodes, the function keys as the
// common terminals send them, Esc and a digit as a function key, and a
// bracketed paste as characters typed.
#pragma once

#include <curses.h>

#include <string>

#include "platform/screen/screen.h"

namespace appscreen::terminal {

// How long to wait after Esc for the digit that makes it a function key.
inline constexpr int esc_digit_ms = 1000;
// How long ncurses waits after Esc for the rest of a key's sequence.
inline constexpr int esc_sequence_ms = 50;
// The keys ncurses gives for the strings around a paste.
inline constexpr int paste_begins = KEY_MAX + 1;
inline constexpr int paste_ends = KEY_MAX + 2;

// A key that ncurses decoded, and a character as typed.
[[nodiscard]] Key key_for_code(wint_t code);
[[nodiscard]] Key key_for_char(wint_t c);
// Function keys as the common terminals send them where the terminal's
// description has other strings (PuTTY, the Linux console, VT100 and VT220
// keyboards, xterm's old modes), so that ncurses decodes them too.
void define_function_key_variants();
// The key that an Esc just read starts; `digit_may_follow` where a function
// key means something, so that a digit typed after it is waited for.
[[nodiscard]] Key after_escape(bool digit_may_follow);

struct BracketedPaste {
  const char* on = nullptr;  // nullptr: the terminal has no bracketed paste
  const char* off = nullptr;
};
// Pasted text comes as characters typed, without its Tabs and line ends,
// so that none of them acts as a key: turned on where the terminal's
// description has it, and turned off by every way out.
[[nodiscard]] BracketedPaste start_bracketed_paste();
// The rest of a paste just begun, added to `pasted`.
void read_paste(std::u32string& pasted);

}  // namespace appscreen::terminal
