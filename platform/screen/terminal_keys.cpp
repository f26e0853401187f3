// Keys from the terminal, decoded past what ncurses knows.
#include "platform/screen/terminal_keys.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

#include "platform/screen/terminal_exit.h"

namespace appscreen::terminal {
namespace {

// The rest of an escape sequence that ncurses did not know, read and
// dropped: after "Esc [" up to its final byte, after "Esc O" one byte. A
// mouse report in xterm's first form ("Esc [ M" and three bytes) arrives
// where the mouse was not turned on: its three bytes go too.
void drop_sequence(wint_t introducer) {
  constexpr int mouse_report_bytes = 3;
  wint_t c = 0;
  timeout(0);
  if (introducer == L'O') {
    (void)get_wch(&c);
  } else {
    bool first = true;
    int got = OK;
    while ((got = get_wch(&c)) == OK && !(c >= 0x40 && c <= 0x7E)) first = false;
    if (got == OK && first && c == L'M')
      for (int i = 0; i < mouse_report_bytes; ++i) (void)get_wch(&c);
  }
  timeout(-1);
}

// When an Esc last acted at once, for the digit that may still come.
std::optional<std::chrono::steady_clock::time_point> lone_escape_at;

// What turns the bracketed paste on, for a resume while curses has the
// terminal: the shell's own line editor turned it off meanwhile.
const char* volatile paste_on = nullptr;

void on_resume(int) {
  if (paste_on != nullptr && owed()) send(paste_on);
}

// The terminal types whose terminals, real or emulated by tmux and GNU
// screen, take the bracketed paste or ignore it, whatever their terminfo
// description says.
bool pastes_in_brackets(std::string_view type) {
  for (const std::string_view family :
       {"screen", "tmux", "xterm", "linux", "vt100", "vt102", "vt220"})
    if (type.substr(0, family.size()) == family) return true;
  return false;
}

}  // namespace

Key key_for_code(wint_t code) {
  switch (code) {
    case KEY_ENTER:
      return {Key::Name::enter};
    case KEY_BTAB:
      return {Key::Name::back_tab};
    case KEY_UP:
      return {Key::Name::up};
    case KEY_DOWN:
      return {Key::Name::down};
    case KEY_LEFT:
      return {Key::Name::left};
    case KEY_RIGHT:
      return {Key::Name::right};
    case KEY_HOME:
    case KEY_FIND:  // "Esc [ 1 ~" where the description calls it Find
      return {Key::Name::home};
    case KEY_END:
    case KEY_SELECT:  // "Esc [ 4 ~" where the description calls it Select
      return {Key::Name::end};
    case KEY_PPAGE:
      return {Key::Name::page_up};
    case KEY_NPAGE:
      return {Key::Name::page_down};
    case KEY_BACKSPACE:
      return {Key::Name::backspace};
    case KEY_DC:
      return {Key::Name::del};
    case KEY_RESIZE:
      return {Key::Name::resize};
    default:
      if (code >= static_cast<wint_t>(KEY_F(1)) && code <= static_cast<wint_t>(KEY_F(12)))
        return {Key::Name::function, 0, static_cast<int>(code - KEY_F0)};
      return {Key::Name::other};
  }
}

Key key_for_char(wint_t c) {
  switch (c) {
    case L'\t':
      return {Key::Name::tab};
    case L'\r':
    case L'\n':
      return {Key::Name::enter};
    case 0x08:
    case 0x7F:
      return {Key::Name::backspace};
    default:
      return {Key::Name::character, static_cast<char32_t>(c)};
  }
}

void define_function_key_variants() {
  static constexpr struct {
    const char* sequence;
    int code;
  } variants[] = {
      {"\x1b[11~", KEY_F(1)},
      {"\x1b[12~", KEY_F(2)},
      {"\x1b[13~", KEY_F(3)},
      {"\x1b[14~", KEY_F(4)},
      {"\x1b[15~", KEY_F(5)},
      {"\x1b[17~", KEY_F(6)},
      {"\x1b[18~", KEY_F(7)},
      {"\x1b[19~", KEY_F(8)},
      {"\x1b[20~", KEY_F(9)},
      {"\x1b[21~", KEY_F(10)},
      {"\x1b[23~", KEY_F(11)},
      {"\x1b[24~", KEY_F(12)},
      {"\x1bOP", KEY_F(1)},
      {"\x1bOQ", KEY_F(2)},
      {"\x1bOR", KEY_F(3)},
      {"\x1bOS", KEY_F(4)},
      {"\x1b[[A", KEY_F(1)},
      {"\x1b[[B", KEY_F(2)},
      {"\x1b[[C", KEY_F(3)},
      {"\x1b[[D", KEY_F(4)},
      {"\x1b[[E", KEY_F(5)},
      // Home and End as PuTTY, tmux, rxvt, xterm's modes and the VT220 send them.
      {"\x1b[1~", KEY_HOME},
      {"\x1b[4~", KEY_END},
      {"\x1b[7~", KEY_HOME},
      {"\x1b[8~", KEY_END},
      {"\x1bOH", KEY_HOME},
      {"\x1bOF", KEY_END},
      {"\x1b[H", KEY_HOME},
      {"\x1b[F", KEY_END},
  };
  for (const auto& v : variants)
    if (key_defined(v.sequence) == 0) define_key(v.sequence, v.code);
}

// Esc then a digit is that function key, whether the digit came with it
// (Alt and the digit) or was typed after it where function keys mean
// something. Anything else that came with the Esc is a sequence or an Alt
// key with no meaning here, and is dropped. Esc alone is Esc: at once where
// no digit is waited for, and what was typed after the wait is read next.
Key after_escape(void (*waiting)()) {
  wint_t c = 0;
  timeout(0);
  int got = get_wch(&c);
  const bool came_with_it = got != ERR;
  if (!came_with_it && waiting != nullptr) {
    waiting();
    timeout(esc_digit_ms);
    got = get_wch(&c);
  }
  timeout(-1);
  if (got == ERR) {
    if (waiting == nullptr) lone_escape_at = std::chrono::steady_clock::now();
    return {Key::Name::escape};
  }
  if (got == OK && c >= L'0' && c <= L'9') {
    const int n = static_cast<int>(c - L'0');
    return {Key::Name::function, 0, n == 0 ? 10 : n};
  }
  if (came_with_it) {
    if (got == OK && (c == L'[' || c == L'O')) drop_sequence(c);
    return {Key::Name::other};
  }
  if (got == OK) unget_wch(static_cast<wchar_t>(c));
  if (got == KEY_CODE_YES) ungetch(static_cast<int>(c));
  return {Key::Name::escape};
}

// The digit of an Esc that closed a page, a list or a box belongs to it: it
// neither lands in the field nor chooses an option of the screen that follows.
bool digit_after_escape(wint_t c) {
  if (!lone_escape_at) return false;
  const auto since = std::chrono::steady_clock::now() - *lone_escape_at;
  lone_escape_at.reset();
  return c >= L'0' && c <= L'9' && since < std::chrono::milliseconds(esc_digit_ms);
}

BracketedPaste start_bracketed_paste(std::string_view type) {
  std::array<const char*, 4> strings = {terminfo_string("BE"), terminfo_string("BD"),
                                        terminfo_string("PS"), terminfo_string("PE")};
  if (std::find(strings.begin(), strings.end(), nullptr) != strings.end()) {
    if (!pastes_in_brackets(type)) return {};
    strings = {"\x1b[?2004h", "\x1b[?2004l", "\x1b[200~", "\x1b[201~"};
  }
  const auto [on, off, begins, ends] = strings;
  define_key(begins, paste_begins);
  define_key(ends, paste_ends);
  give_back_also(off);
  send(on);
  paste_on = on;
  static bool resume_taken = false;
  if (!resume_taken) {
    resume_taken = true;
    struct sigaction resume {};
    resume.sa_handler = on_resume;
    resume.sa_flags = SA_RESTART;
    sigemptyset(&resume.sa_mask);
    sigaction(SIGCONT, &resume, nullptr);
  }
  return {on, off};
}

void read_paste(std::u32string& pasted) {
  // More than any field holds; the rest is read and dropped, so that a huge
  // paste costs no memory and ends at once.
  constexpr std::size_t kept = 1024;
  wint_t c = 0;
  for (int got; (got = get_wch(&c)) != ERR;) {
    if (got == KEY_CODE_YES && c == static_cast<wint_t>(paste_ends)) return;
    if (got == OK && c >= 0x20 && c != 0x7F && pasted.size() < kept)
      pasted.push_back(static_cast<char32_t>(c));
  }
}

}  // namespace appscreen::terminal
