// Keys from the terminal: what ncurses decodes, the function keys as the
// common terminals send them, Esc and a digit as a function key, and a
// bracketed paste as characters typed.
#pragma once

#include <curses.h>

#include <string>
#include <string_view>

#include "modcall/appscreen/screen.h"

namespace appscreen::terminal {

// How long to wait after Esc for the digit that makes it a function key.
inline constexpr int esc_digit_ms = 1000;
// How long ncurses waits after Esc for the rest of a key's sequence: a
// lone Esc acts within it.
inline constexpr int esc_sequence_ms = 25;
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
// The key that an Esc just read starts. Where a function key means
// something (`waiting` given) a digit typed after it is waited for, and
// `waiting` is called first, to show the wait. Elsewhere a lone Esc acts at
// once, and a digit typed right after it (see digit_after_escape) belongs
// to that Esc.
[[nodiscard]] Key after_escape(void (*waiting)() = nullptr);
// Whether `c`, just read, is the digit of an Esc that acted at once a
// moment ago: it is dropped rather than typed, whatever screen comes next.
[[nodiscard]] bool digit_after_escape(wint_t c);

struct BracketedPaste {
  const char* on = nullptr;  // nullptr: the terminal has no bracketed paste
  const char* off = nullptr;
};
// Pasted text comes as characters typed, without its Tabs and line ends,
// so that none of them acts as a key: turned on where the terminal's
// description has it, or where the terminal `type` is one of those that
// tmux and GNU screen emulate (they and the terminals themselves ignore
// what they do not know), again after every resume (SIGCONT), and turned
// off by every way out.
[[nodiscard]] BracketedPaste start_bracketed_paste(std::string_view type);
// The rest of a paste just begun, added to `pasted`.
void read_paste(std::u32string& pasted);

}  // namespace appscreen::terminal
