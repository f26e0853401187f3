// Keys from the terminal, decoded past what ncurses knows.
#include "platform/screen/terminal_keys.h"

#include "platform/screen/terminal_exit.h"

namespace appscreen::terminal {
namespace {

// The rest of an escape sequence that ncurses did not know, read and
// dropped: after "Esc [" up to its final byte, after "Esc O" one byte.
void drop_sequence(wint_t introducer) {
  wint_t c = 0;
  timeout(0);
  if (introducer == L'O') {
    (void)get_wch(&c);
  } else {
    while (get_wch(&c) == OK && !(c >= 0x40 && c <= 0x7E)) {
    }
  }
  timeout(-1);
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
      return {Key::Name::home};
    case KEY_END:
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
    int number;
  } variants[] = {
      {"\x1b[11~", 1},  {"\x1b[12~", 2},  {"\x1b[13~", 3}, {"\x1b[14~", 4}, {"\x1b[15~", 5},
      {"\x1b[17~", 6},  {"\x1b[18~", 7},  {"\x1b[19~", 8}, {"\x1b[20~", 9}, {"\x1b[21~", 10},
      {"\x1b[23~", 11}, {"\x1b[24~", 12}, {"\x1bOP", 1},   {"\x1bOQ", 2},   {"\x1bOR", 3},
      {"\x1bOS", 4},    {"\x1b[[A", 1},   {"\x1b[[B", 2},  {"\x1b[[C", 3},  {"\x1b[[D", 4},
      {"\x1b[[E", 5},
  };
  for (const auto& v : variants)
    if (key_defined(v.sequence) == 0) define_key(v.sequence, KEY_F(v.number));
}

// Esc then a digit is that function key, whether the digit came with it
// (Alt and the digit) or was typed after it where function keys mean
// something. Anything else that came with the Esc is a sequence or an Alt
// key with no meaning here, and is dropped. Esc alone is Esc: at once where
// no digit is waited for, and what was typed after the wait is read next.
Key after_escape(bool digit_may_follow) {
  wint_t c = 0;
  timeout(0);
  int got = get_wch(&c);
  const bool came_with_it = got != ERR;
  if (!came_with_it && digit_may_follow) {
    timeout(esc_digit_ms);
    got = get_wch(&c);
  }
  timeout(-1);
  if (got == ERR) return {Key::Name::escape};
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

BracketedPaste start_bracketed_paste() {
  const char* on = terminfo_string("BE");
  const char* off = terminfo_string("BD");
  const char* begins = terminfo_string("PS");
  const char* ends = terminfo_string("PE");
  if (on == nullptr || off == nullptr || begins == nullptr || ends == nullptr) return {};
  define_key(begins, paste_begins);
  define_key(ends, paste_ends);
  give_back_also(off);
  send(on);
  return {on, off};
}

void read_paste(std::u32string& pasted) {
  wint_t c = 0;
  for (int got; (got = get_wch(&c)) != ERR;) {
    if (got == KEY_CODE_YES && c == static_cast<wint_t>(paste_ends)) return;
    if (got == OK && c >= 0x20 && c != 0x7F) pasted.push_back(static_cast<char32_t>(c));
  }
}

}  // namespace appscreen::terminal
