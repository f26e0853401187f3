// The screen service on the terminal: ncurses with wide characters.
#include <curses.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "modcall/cp1252.h"
#include "platform/screen/backend.h"
#include "platform/screen/grid.h"
#include "platform/screen/page_form.h"
#include "platform/screen/page_layout.h"
#include "platform/screen/terminal_exit.h"
#include "platform/screen/terminal_keys.h"
#include "platform/screen/terminal_type.h"

namespace appscreen {
namespace {

using terminal::after_escape;
using terminal::BracketedPaste;
using terminal::digit_after_escape;
using terminal::key_for_char;
using terminal::key_for_code;
using terminal::owed;
using terminal::paste_begins;
using terminal::send;
using terminal::set_owed;

// ---- characters the locale cannot show ----

// Latin-1's letters U+00C0 to U+00FF without their accents.
constexpr std::string_view latin1_letters =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";

// Lines and arrows through the terminal's own line-drawing characters.
chtype line_drawing(char32_t c) {
  switch (c) {
    case U'─':
      return ACS_HLINE;
    case U'│':
      return ACS_VLINE;
    case U'↑':
      return ACS_UARROW;
    case U'↓':
      return ACS_DARROW;
    case U'←':
      return ACS_LARROW;
    case U'→':
      return ACS_RARROW;
    default:
      return 0;
  }
}

// The nearest ASCII character, one for one so that columns stay as they are.
char ascii_for(char32_t c) {
  if (c >= 0xC0 && c <= 0xFF) return latin1_letters[c - 0xC0];
  switch (c) {
    case U'…':
    case U'–':
    case U'—':
      return '-';
    case U'€':
      return 'E';
    case U'“':
    case U'”':
      return '"';
    default:
      return '?';
  }
}

// Whether the locale's character set has `c`.
bool locale_shows(char32_t c) {
  if (c < 0x80) return true;
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, static_cast<wchar_t>(c), &state) != static_cast<std::size_t>(-1);
}

// At most `width` characters, the last one "…" where something is cut.
std::u32string cut_wide(std::u32string wide, std::size_t width) {
  if (wide.size() <= width) return wide;
  if (width == 0) return {};
  wide.resize(width - 1);
  return wide + U'…';
}

std::string utf8(const std::u32string& wide) {
  std::string out;
  for (const char32_t c : wide) cp1252::append_utf8(out, c);
  return out;
}

std::string cut(std::string_view text, std::size_t width) {
  return utf8(cut_wide(cp1252::decode_utf8(text), width));
}

// A list item cut to `width` characters. Items often differ only at their
// end ("… 220 V", "… 127 V"), so its last words stay, up to a third of the
// width, after the beginning and "…".
std::string cut_item(std::string_view item, std::size_t width) {
  const std::u32string wide = cp1252::decode_utf8(item);
  constexpr std::size_t fewest = 8;  // narrower, the beginning alone
  if (wide.size() <= width || width < fewest) return utf8(cut_wide(wide, width));
  std::size_t from = wide.size();
  for (std::size_t at = wide.size(); at > 0 && wide.size() - at <= width / 3; --at)
    if (wide[at - 1] == U' ') from = at;
  if (from == wide.size()) return utf8(cut_wide(wide, width));
  const std::size_t kept = width - 1 - (wide.size() - from);
  return utf8(wide.substr(0, kept)) + "…" + utf8(wide.substr(from));
}

std::vector<std::string> cut_items(const std::vector<std::string>& items, std::size_t width) {
  std::vector<std::string> out;
  out.reserve(items.size());
  for (const auto& item : items) out.push_back(cut_item(item, width));
  return out;
}

// A footer row that ends with `kept`, in at most `columns`: the row gives way.
std::string ending_with(const std::string& row, const std::string& kept, std::size_t columns) {
  const std::size_t room = cp1252::columns(kept);
  if (cp1252::columns(row) + room <= columns) return row + kept;
  return cut(row, columns > room ? columns - room : 0) + kept;
}

// Cut to `width` characters, the last one "…" where something is cut; each
// the locale cannot show is drawn as a line-drawing character or its nearest
// ASCII.
void put(WINDOW* window, int y, int x, std::string_view text, int width) {
  if (width <= 0) return;
  const std::u32string wide = cut_wide(cp1252::decode_utf8(text), static_cast<std::size_t>(width));
  wmove(window, y, x);
  for (const char32_t c : wide) {
    if (locale_shows(c)) {
      const wchar_t one = static_cast<wchar_t>(c);
      waddnwstr(window, &one, 1);
    } else if (const chtype line = line_drawing(c)) {
      waddch(window, line);
    } else {
      waddch(window, static_cast<unsigned char>(ascii_for(c)));
    }
  }
}

// How many rows of the form's body fit above its footer.
std::size_t fit(const Grid& form) {
  const int rows = LINES - static_cast<int>(form.footer);
  return rows > 0 ? static_cast<std::size_t>(rows) : 0;
}

std::size_t widest_row(const Grid& form) {
  std::size_t widest = 0;
  for (const auto& row : form.rows) widest = std::max(widest, cp1252::columns(row));
  return widest;
}

// Where a form stands on the terminal. A page fills it from the top, its
// body scrolled down by `first` rows and its footer on the last rows; a
// window that fits stands whole in the middle, its footer right under it.
struct Layout {
  const Grid* form = nullptr;
  std::size_t first = 0;
  bool centred = false;
  int top = 0;
  int left = 0;

  static Layout page(const Grid& form, std::size_t first) { return {&form, first}; }
  static Layout window(const Grid& form) {
    return {&form, 0, true, std::max(0, (LINES - static_cast<int>(form.rows.size())) / 2),
            std::max(0, (COLS - static_cast<int>(widest_row(form))) / 2)};
  }

  // The terminal row of a form row, when it is in sight.
  [[nodiscard]] std::optional<int> row(std::size_t r) const {
    if (centred) return top + static_cast<int>(r);
    const std::size_t body = form->rows.size() - form->footer;
    if (r >= body) {
      const int y = LINES - static_cast<int>(form->rows.size() - r);
      return y >= 0 ? std::optional<int>(y) : std::nullopt;
    }
    if (r < first || r - first >= fit(*form)) return std::nullopt;
    return static_cast<int>(r - first);
  }
};

// The terminal's own state besides curses and its ways out: how to turn
// the bracketed paste on and off, and what was pasted and is still to be
// handed over, a character at a time.
struct TerminalState {
  BracketedPaste paste;
  std::u32string pasted;
};
TerminalState terminal_state;

// Drawing takes the terminal again after a suspend (curses does so on the
// next refresh), so it is owed back again.
void take_terminal() {
  if (owed()) return;
  if (terminal_state.paste.on != nullptr) send(terminal_state.paste.on);
  set_owed(true);
}

// Curses has given the terminal back.
void handed_back() { set_owed(false); }

// Before curses gives the terminal back.
void end_bracketed_paste() {
  if (owed() && terminal_state.paste.off != nullptr) send(terminal_state.paste.off);
}

// Text in lines of at most `width` characters, broken at spaces where it
// can be; nothing is cut off.
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
  width = std::max<std::size_t>(width, 1);
  const std::u32string wide = cp1252::decode_utf8(text);
  const auto part = [&](std::size_t from, std::size_t to) {
    return utf8(wide.substr(from, to - from));
  };
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (wide.size() - at > width) {
    std::size_t end = wide.rfind(U' ', at + width);
    if (end == std::u32string::npos || end <= at) end = at + width;  // one long word
    lines.push_back(part(at, end));
    at = end;
    while (at < wide.size() && wide[at] == U' ') ++at;
  }
  lines.push_back(part(at, wide.size()));
  return lines;
}

// A page laid out for the terminal's width.
Page wrapped(const Page& page) {
  return laid_out(page, static_cast<std::size_t>(std::max(COLS, 1)));
}

void draw_box(std::string_view title, std::string_view text, std::string_view hint) {
  take_terminal();
  const int most = std::max(COLS - 4, 1);
  std::vector<std::string> lines = wrapped(title, most);
  for (auto& line : wrapped(text, most)) lines.push_back(std::move(line));
  lines.emplace_back(hint);
  std::size_t inner = 0;
  for (const auto& line : lines) inner = std::max(inner, cp1252::columns(line));
  const int width = std::min(static_cast<int>(inner) + 4, COLS);
  const int height = std::min(static_cast<int>(lines.size()) + 2, LINES);
  const int y = std::max(0, (LINES - height) / 2);
  const int x = std::max(0, (COLS - width) / 2);
  WINDOW* box_window = newwin(height, width, y, x);
  if (box_window == nullptr) return;
  box(box_window, 0, 0);
  for (std::size_t i = 0; i < lines.size(); ++i)
    put(box_window, static_cast<int>(i) + 1, 2, lines[i], width - 4);
  wnoutrefresh(stdscr);
  wnoutrefresh(box_window);
  doupdate();
  delwin(box_window);
}

// The marks of the focused control: in colour where the terminal has
// colours, in reverse video otherwise.
attr_t mark_attributes() {
  constexpr short mark_pair = 1;
  static const attr_t attributes = [] {
    if (!has_colors() || start_color() != OK) return static_cast<attr_t>(A_REVERSE);
    use_default_colors();
    init_pair(mark_pair, COLOR_WHITE, COLOR_BLUE);
    return static_cast<attr_t>(COLOR_PAIR(mark_pair) | A_BOLD);
  }();
  return attributes;
}

// The layout last drawn: where a click lands, and where the wait for the
// digit after an Esc is shown.
Layout drawn;

void draw(const Layout& layout) {
  take_terminal();
  erase();
  const Grid& form = *layout.form;
  const int width = COLS - layout.left;
  for (std::size_t row = 0; row < form.rows.size(); ++row)
    if (const auto y = layout.row(row)) put(stdscr, *y, layout.left, form.rows[row], width);
  const attr_t marked = mark_attributes();
  for (const auto& mark : form.marks)
    if (const auto y = layout.row(mark.row); y && mark.column < std::size_t(width))
      mvchgat(*y, layout.left + static_cast<int>(mark.column), static_cast<int>(mark.width),
              marked & ~A_COLOR, static_cast<short>(PAIR_NUMBER(marked)), nullptr);
  const auto cursor_y = form.cursor ? layout.row(form.cursor->row) : std::nullopt;
  curs_set(cursor_y ? 1 : 0);
  if (cursor_y) move(*cursor_y, layout.left + static_cast<int>(form.cursor->column));
  refresh();
  drawn = layout;
}

// A window waits after a lone Esc for the digit that makes it a function
// key: its last row says so meanwhile.
void show_digit_wait() {
  if (drawn.form == nullptr || drawn.form->rows.empty()) return;
  const auto y = drawn.row(drawn.form->rows.size() - 1);
  if (!y) return;
  move(*y, 0);
  clrtoeol();
  put(stdscr, *y, drawn.left, " Esc: agora o número da tecla (1-9, 0 = F10), ou espere para só Esc",
      COLS - drawn.left);
  mvchgat(*y, drawn.left, COLS - drawn.left, A_REVERSE, 0, nullptr);
  refresh();
}

constexpr wint_t redraw_key = 0x0C;  // Ctrl-L

// The mouse as a key: the wheel as the arrows, a click as the key of the
// spot it lands on in the layout drawn, or nothing. A click on an entry
// carries where in it it fell, in `ch`.
Key mouse_key() {
  MEVENT event{};
  if (getmouse(&event) != OK) return {Key::Name::other};
  if ((event.bstate & BUTTON4_PRESSED) != 0) return {Key::Name::up};
  if ((event.bstate & BUTTON5_PRESSED) != 0) return {Key::Name::down};
  if ((event.bstate & BUTTON1_PRESSED) == 0 || drawn.form == nullptr) return {Key::Name::other};
  const int x = event.x - drawn.left;
  if (x < 0) return {Key::Name::other};
  // The rows drawn last, over the others (a footer on a short terminal), first.
  for (std::size_t row = drawn.form->rows.size(); row-- > 0;)
    if (drawn.row(row) == event.y)
      if (const auto key = drawn.form->click(row, static_cast<std::size_t>(x))) return *key;
  return {Key::Name::other};
}

// Whether the whole form fits the terminal.
bool fits(const Grid& form) {
  return form.rows.size() <= static_cast<std::size_t>(std::max(LINES, 0)) &&
         widest_row(form) <= static_cast<std::size_t>(std::max(COLS, 0));
}

// In place of a form that does not fit: how large the terminal must be,
// in the middle of it.
void draw_too_small(const Grid& form) {
  take_terminal();
  drawn = {};
  const std::string text = "A janela precisa de " + std::to_string(widest_row(form)) +
                           " colunas e " + std::to_string(form.rows.size()) +
                           " linhas; o terminal tem " + std::to_string(COLS) + " e " +
                           std::to_string(LINES) + ". Aumente-o, ou saia com F10 (Esc 0).";
  const auto lines = wrapped(text, static_cast<std::size_t>(std::max(COLS, 1)));
  erase();
  const int top = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int length = static_cast<int>(cp1252::columns(lines[i]));
    put(stdscr, top + static_cast<int>(i), std::max(0, (COLS - length) / 2), lines[i], COLS);
  }
  curs_set(0);
  refresh();
}

// The next key; nothing when the terminal is gone or a signal asked the
// screen set to end. Ctrl-L draws the whole terminal again, as a resize
// does. Where function keys mean something, a lone Esc waits for its digit.
std::optional<Key> read_key(bool function_keys_mean_something = false) {
  if (stop_signal_received() != 0) return std::nullopt;
  wint_t c = 0;
  if (!terminal_state.pasted.empty()) {
    const char32_t next = terminal_state.pasted.front();
    terminal_state.pasted.erase(0, 1);
    return Key{Key::Name::character, next};
  }
  switch (get_wch(&c)) {
    case KEY_CODE_YES:
      if (c == static_cast<wint_t>(paste_begins)) {
        terminal::read_paste(terminal_state.pasted);
        return Key{Key::Name::other};
      }
      return c == KEY_MOUSE ? mouse_key() : key_for_code(c);
    case OK:
      if (c == 0x1B) return after_escape(function_keys_mean_something ? show_digit_wait : nullptr);
      if (digit_after_escape(c)) return Key{Key::Name::other};
      if (c == redraw_key) {
        clearok(curscr, TRUE);
        return Key{Key::Name::resize};
      }
      return key_for_char(c);
    default:
      return std::nullopt;  // input is gone
  }
}

// A paste goes into the field as typed, but no further than the field
// holds: once it is full, what is left of the paste is dropped at once
// rather than refused a character at a time.
void drop_paste_past_a_full_entry(const Form& form) {
  if (terminal_state.pasted.empty() || !form.focus || *form.focus >= form.controls.size()) return;
  const auto* entry = std::get_if<Form::Entry>(&form.controls[*form.focus]);
  if (entry != nullptr && entry->width != 0 && cp1252::columns(entry->value) >= entry->width)
    terminal_state.pasted.clear();
}

bool leaves(const Key& key) {
  return key.name == Key::Name::enter || key.name == Key::Name::escape ||
         (key.name == Key::Name::function && key.number == 10);
}

// A page also closes on "q", as a pager does.
bool leaves_page(const Key& key) {
  return leaves(key) || (key.name == Key::Name::character && (key.ch == U'q' || key.ch == U'Q'));
}

// Where the highlight of a list of `count` goes for a key, `page` items a
// screen; the same place for a key that does not move it.
std::size_t moved(std::size_t highlight, const Key& key, std::size_t count, std::size_t page) {
  if (count == 0) return 0;
  const std::size_t last = count - 1;
  page = std::max<std::size_t>(page, 1);
  switch (key.name) {
    case Key::Name::up:
      return highlight > 0 ? highlight - 1 : 0;
    case Key::Name::down:
      return std::min(highlight + 1, last);
    case Key::Name::home:
      return 0;
    case Key::Name::end:
      return last;
    case Key::Name::page_up:
      return highlight > page ? highlight - page : 0;
    case Key::Name::page_down:
      return std::min(highlight + page, last);
    default:
      return highlight;
  }
}

// Arrows and page keys scroll a page longer than the terminal: its first
// row moves as a list's highlight does over the rows that can come first.
std::size_t scrolled(std::size_t first, const Key& key, std::size_t fit, std::size_t rows) {
  const std::size_t last = rows > fit ? rows - fit : 0;
  return std::min(moved(first, key, last + 1, fit), last);
}

// A page taller than the terminal says so on its keys line, with the rows
// in sight: the keys give way to the numbers where the line is too long.
Grid with_scroll_hint(Grid form, std::size_t first) {
  const std::size_t body = form.rows.size() - form.footer;
  if (body <= fit(form)) return form;
  if (form.footer == 0) {
    form.rows.emplace_back();
    form.footer = 1;
  }
  const std::size_t last = std::min(first + fit(form), body);
  const std::string numbers = "(linhas " + std::to_string(first + 1) + "-" + std::to_string(last) +
                              " de " + std::to_string(body) + ")";
  std::string hint = "   ↑↓ PgUp PgDn: rolar " + numbers;
  const auto columns = static_cast<std::size_t>(std::max(COLS, 1));
  if (cp1252::columns(hint) > columns) hint = " " + numbers;
  form.rows.back() = ending_with(form.rows.back(), hint, columns);
  return form;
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
  ~Terminal() override { Terminal::finish(); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool shows_screens() const override { return true; }

  void show_page(const Page& page) override {
    for (std::size_t first = 0;;) {
      // Laid out again every time, for the terminal's width of the moment.
      const Grid form = page_grid(wrapped(page));
      const std::size_t body = form.rows.size() - form.footer;
      const Grid shown = with_scroll_hint(form, first);
      draw(Layout::page(shown, first));
      const auto key = read_key();
      if (!key || leaves_page(*key)) return;
      first = scrolled(first, *key, fit(shown), body);
    }
  }

  std::optional<std::size_t> choose(const Page& page, const std::vector<std::string>& items,
                                    std::size_t current) override {
    std::size_t highlight = current < items.size() ? current : 0;
    std::size_t first = 0;
    for (;;) {
      Page laid_out = wrapped(page);
      if (!items.empty())
        laid_out.keys =
            ending_with(laid_out.keys,
                        "   " + std::to_string(highlight + 1) + "/" + std::to_string(items.size()),
                        static_cast<std::size_t>(std::max(COLS, 1)));
      const Grid form = page_grid(laid_out, cut_items(items, item_width()), highlight);
      first = in_sight(first, item_row(laid_out, highlight), fit(form));
      draw(Layout::page(form, first));
      const auto key = read_key();
      if (!key) return std::nullopt;
      if (key->name == Key::Name::enter && !items.empty()) return highlight;
      if (key->name == Key::Name::point) return static_cast<std::size_t>(key->number - 1);
      if (leaves(*key)) return std::nullopt;
      highlight = moved(highlight, *key, items.size(), fit(form));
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

  // While the window does not fit, the notice hides it and no key acts on
  // it but F10, which the notice offers, and a resize.
  Input next_input(const Form& form) override {
    const Grid& grid = kept_.of(form);
    Input input;
    for (;;) {
      const bool whole = fits(grid);
      if (whole)
        draw(Layout::window(grid));
      else
        draw_too_small(grid);
      drop_paste_past_a_full_entry(form);
      const auto key = read_key(true);
      if (!key) return input;
      if (whole || key->name == Key::Name::resize ||
          (key->name == Key::Name::function && key->number == 10)) {
        input.kind = Input::Kind::key;
        input.key = *key;
        return input;
      }
    }
  }

  // Only a script can bring an action that does not fit; a key always fits.
  void refuse(const Input&, std::string_view) override {}

  void beep() override { ::beep(); }

  void suspend() override {
    if (session_ == nullptr || isendwin()) return;
    end_bracketed_paste();
    endwin();
    handed_back();
  }

  void finish() override {
    if (session_ == nullptr) return;
    end_bracketed_paste();
    endwin();
    handed_back();
    delscreen(session_);
    session_ = nullptr;
  }

  std::optional<std::string> refusal() const override { return std::nullopt; }

 private:
  // An item's row keeps 5 columns for its number.
  static std::size_t item_width() {
    constexpr int number_columns = 5;
    return static_cast<std::size_t>(std::max(COLS - number_columns, 1));
  }

  SCREEN* session_;
  KeptGrid kept_;
};

// Ctrl-S and Ctrl-Q reach the window as keys rather than stopping its
// output; curses keeps the mode for every return to the window.
void stop_flow_control() {
  termios modes{};
  if (tcgetattr(STDIN_FILENO, &modes) != 0) return;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
  tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
  def_prog_mode();
}

}  // namespace

app::Result<std::unique_ptr<Backend>> start_terminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return app::Failure{
        "standard input and output must be a terminal (or play a script with --script FILE)"};
  std::setlocale(LC_ALL, "");
  const auto type = drawable_terminal_type(STDOUT_FILENO);
  if (!type) return app::Failure{type.error()};
  const std::string& name = *type;

  if (auto kept = terminal::keep_modes_and_take_ways_out(STDOUT_FILENO); !kept)
    return app::Failure{kept.error()};
  SCREEN* session = newterm(name.c_str(), stdout, stdin);
  if (session == nullptr)
    return app::Failure{"the terminal type \"" + name + "\" (TERM) cannot be started"};
  set_term(session);
  terminal::give_back_from_terminfo();
  // Clicks and the wheel, acted on when pressed. ncurses turns the mouse off
  // and on with curses mode; a way out without curses turns off what xterm
  // and its kin report.
  mouseinterval(0);
  if (mousemask(BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr) != 0)
    terminal::give_back_also("\x1b[?1000l\x1b[?1002l\x1b[?1006l");
  terminal::set_owed(true);
  cbreak();
  stop_flow_control();
  noecho();
  keypad(stdscr, TRUE);
  terminal::define_function_key_variants();
  terminal_state.paste = terminal::start_bracketed_paste(name);
  set_escdelay(terminal::esc_sequence_ms);
  return std::unique_ptr<Backend>(std::make_unique<Terminal>(session));
}

}  // namespace appscreen
