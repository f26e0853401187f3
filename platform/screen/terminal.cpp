// The screen service on the terminal: ncurses with wide characters.
#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>

#include "common/cp1252.h"
#include "platform/screen/modes.h"

namespace appscreen::terminal {
namespace {

SCREEN* session = nullptr;
bool tried = false;

// How long to wait after Esc for the digit that makes it a function key.
constexpr int esc_digit_ms = 1000;
// How long ncurses waits after Esc for the rest of a key's sequence.
constexpr int esc_sequence_ms = 50;

// Cut to `width` characters.
void put(WINDOW* window, int y, int x, std::string_view text, int width) {
  if (width <= 0) return;
  const std::u32string wide = cp1252::decode_utf8(text);
  const std::wstring shown(wide.begin(), wide.begin() + std::min<std::size_t>(wide.size(), width));
  mvwaddnwstr(window, y, x, shown.c_str(), static_cast<int>(shown.size()));
}

// The terminal row of a form row: the footer sits at the bottom.
std::optional<int> screen_row(const Form& form, std::size_t row, std::size_t first) {
  const std::size_t body = form.rows.size() - form.footer;
  if (row >= body) {
    const int y = LINES - static_cast<int>(form.rows.size() - row);
    return y >= 0 ? std::optional<int>(y) : std::nullopt;
  }
  if (row < first || row - first >= fit(form)) return std::nullopt;
  return static_cast<int>(row - first);
}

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

// Esc then a digit is that function key; Esc alone is Esc, and whatever
// else followed it is read next.
Key after_escape() {
  wint_t c = 0;
  timeout(esc_digit_ms);
  const int got = get_wch(&c);
  timeout(-1);
  if (got == OK && c >= L'0' && c <= L'9') {
    const int n = static_cast<int>(c - L'0');
    return {Key::Name::function, 0, n == 0 ? 10 : n};
  }
  if (got == OK) unget_wch(static_cast<wchar_t>(c));
  if (got == KEY_CODE_YES) ungetch(static_cast<int>(c));
  return {Key::Name::escape};
}

void draw_box(std::string_view title, std::string_view text, std::string_view hint) {
  const int inner = static_cast<int>(
      std::max({cp1252::decode_utf8(title).size(), cp1252::decode_utf8(text).size(),
                cp1252::decode_utf8(hint).size()}));
  const int width = std::min(inner + 4, COLS);
  const int height = 5;
  const int y = std::max(0, (LINES - height) / 2);
  const int x = std::max(0, (COLS - width) / 2);
  WINDOW* box_window = newwin(height, width, y, x);
  if (box_window == nullptr) return;
  box(box_window, 0, 0);
  put(box_window, 1, 2, title, width - 4);
  put(box_window, 2, 2, text, width - 4);
  put(box_window, 3, 2, hint, width - 4);
  wnoutrefresh(stdscr);
  wnoutrefresh(box_window);
  doupdate();
  delwin(box_window);
}

}  // namespace

bool start() {
  if (session != nullptr) return true;
  if (tried) return false;
  tried = true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  std::setlocale(LC_ALL, "");
  session = newterm(nullptr, stdout, stdin);
  if (session == nullptr) return false;
  set_term(session);
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  set_escdelay(esc_sequence_ms);
  return true;
}

void stop() {
  if (session == nullptr) return;
  endwin();
  delscreen(session);
  session = nullptr;
  tried = false;
}

std::size_t fit(const Form& form) {
  const int rows = LINES - static_cast<int>(form.footer);
  return rows > 0 ? static_cast<std::size_t>(rows) : 0;
}

void draw(const Form& form, std::size_t first) {
  erase();
  for (std::size_t row = 0; row < form.rows.size(); ++row)
    if (const auto y = screen_row(form, row, first)) put(stdscr, *y, 0, form.rows[row], COLS);
  for (const auto& mark : form.marks)
    if (const auto y = screen_row(form, mark.row, first); y && mark.column < std::size_t(COLS))
      mvchgat(*y, static_cast<int>(mark.column), static_cast<int>(mark.width), A_REVERSE, 0,
              nullptr);
  const auto cursor_y = form.cursor ? screen_row(form, form.cursor->row, first) : std::nullopt;
  curs_set(cursor_y ? 1 : 0);
  if (cursor_y) move(*cursor_y, static_cast<int>(form.cursor->column));
  refresh();
}

std::optional<Key> read_key() {
  wint_t c = 0;
  switch (get_wch(&c)) {
    case KEY_CODE_YES:
      return key_for_code(c);
    case OK:
      return c == 0x1B ? after_escape() : key_for_char(c);
    default:
      return std::nullopt;  // input is gone
  }
}

void message_box(std::string_view title, std::string_view text) {
  for (;;) {
    draw_box(title, text, "Enter: continuar");
    const auto key = read_key();
    if (!key || key->name == Key::Name::enter || key->name == Key::Name::escape) return;
    if (key->name == Key::Name::resize) erase();
  }
}

void busy_on(std::string_view text) { draw_box("", text, ""); }

void bell() { ::beep(); }

}  // namespace appscreen::terminal
