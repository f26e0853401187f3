// The screen service on the terminal: ncurses with wide characters.
#include <curses.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>

#include "common/cp1252.h"
#include "platform/screen/backend.h"
#include "platform/screen/page_form.h"

namespace appscreen {
namespace {
// How long to wait after Esc for the digit that makes it a function key.
constexpr int esc_digit_ms = 1000;
// How long ncurses waits after Esc for the rest of a key's sequence.
constexpr int esc_sequence_ms = 50;

// Cut to `width` characters.
void put(WINDOW* window, int y, int x, std::string_view text, int width) {
  if (width <= 0) return;
  const std::u32string wide = cp1252::decode_utf8(text);
  const auto cut = static_cast<std::ptrdiff_t>(std::min<std::size_t>(wide.size(), width));
  const std::wstring shown(wide.begin(), wide.begin() + cut);
  mvwaddnwstr(window, y, x, shown.c_str(), static_cast<int>(shown.size()));
}

// How many rows of the form's body fit above its footer.
std::size_t fit(const Form& form) {
  const int rows = LINES - static_cast<int>(form.footer);
  return rows > 0 ? static_cast<std::size_t>(rows) : 0;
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
      std::max({cp1252::columns(title), cp1252::columns(text), cp1252::columns(hint)}));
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

// Draws the form, its body scrolled down by `first` rows.
void draw(const Form& form, std::size_t first = 0) {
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

// The next key; nothing when the terminal is gone.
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

bool leaves(const Key& key) {
  return key.name == Key::Name::enter || key.name == Key::Name::escape ||
         (key.name == Key::Name::function && key.number == 10);
}

// Arrows and page keys scroll a page longer than the terminal.
std::size_t scrolled(std::size_t first, const Key& key, std::size_t fit, std::size_t rows) {
  const std::size_t last = rows > fit ? rows - fit : 0;
  const std::size_t page = std::max<std::size_t>(fit, 1);
  switch (key.name) {
    case Key::Name::up:
      return first > 0 ? first - 1 : 0;
    case Key::Name::down:
      return std::min(first + 1, last);
    case Key::Name::page_up:
      return first > page ? first - page : 0;
    case Key::Name::page_down:
      return std::min(first + page, last);
    default:
      return std::min(first, last);
  }
}

// The first body row to draw so that `row` is in sight.
std::size_t in_sight(std::size_t first, std::size_t row, std::size_t fit) {
  if (row < first) return row;
  if (fit > 0 && row >= first + fit) return row - fit + 1;
  return first;
}

class Terminal final : public Backend {
 public:
  explicit Terminal(SCREEN* session) : session_(session) {}

  bool shows_screens() const override { return true; }

  void show_page(const Page& page) override {
    const Form form = page_form(page);
    const std::size_t body = form.rows.size() - form.footer;
    for (std::size_t first = 0;;) {
      draw(form, first);
      const auto key = read_key();
      if (!key || leaves(*key)) return;
      first = scrolled(first, *key, fit(form), body);
    }
  }

  std::optional<std::size_t> choose(const Page& page,
                                    const std::vector<std::string>& items) override {
    std::size_t highlight = 0;
    std::size_t first = 0;
    for (;;) {
      const Form form = page_form(page, items, highlight);
      first = in_sight(first, item_row(page, highlight), fit(form));
      draw(form, first);
      const auto key = read_key();
      if (!key) return std::nullopt;
      switch (key->name) {
        case Key::Name::enter:
          if (!items.empty()) return highlight;
          break;
        case Key::Name::up:
          if (highlight > 0) --highlight;
          break;
        case Key::Name::down:
          if (highlight + 1 < items.size()) ++highlight;
          break;
        default:
          if (leaves(*key)) return std::nullopt;
      }
    }
  }

  void message_box(std::string_view title, std::string_view text) override {
    for (;;) {
      draw_box(title, text, "Enter: continuar");
      const auto key = read_key();
      if (!key || key->name == Key::Name::enter || key->name == Key::Name::escape) return;
      if (key->name == Key::Name::resize) erase();
    }
  }

  void busy_on(std::string_view text) override { draw_box("", text, ""); }

  // The next screen drawn replaces the indicator.
  void busy_off() override {}

  Input next_input(const Form& form) override {
    draw(form);
    Input input;
    if (const auto key = read_key()) {
      input.kind = Input::Kind::key;
      input.key = *key;
    }
    return input;
  }

  // Only a script can bring an action that does not fit; a key always fits.
  void refuse(const Input&, std::string_view) override {}

  void beep() override { ::beep(); }

  void finish() override {
    if (session_ == nullptr) return;
    endwin();
    delscreen(session_);
    session_ = nullptr;
  }

  std::optional<std::string> refusal() const override { return std::nullopt; }

 private:
  SCREEN* session_;
};

}  // namespace

std::unique_ptr<Backend> start_terminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return nullptr;
  std::setlocale(LC_ALL, "");
  SCREEN* session = newterm(nullptr, stdout, stdin);
  if (session == nullptr) return nullptr;
  set_term(session);
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  set_escdelay(esc_sequence_ms);
  return std::make_unique<Terminal>(session);
}

}  // namespace appscreen
