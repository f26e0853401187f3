// The screen service on the terminal: ncurses with wide characters.
#include <curses.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>

#include "common/cp1252.h"
#include "common/module_call.h"
#include "platform/screen/backend.h"
#include "platform/screen/page_form.h"
#include "platform/screen/terminal_type.h"

namespace appscreen {
namespace {
// How long to wait after Esc for the digit that makes it a function key.
constexpr int esc_digit_ms = 1000;
// How long ncurses waits after Esc for the rest of a key's sequence.
constexpr int esc_sequence_ms = 50;

// ---- giving the terminal back from any way out ----

// What leaves curses mode without curses, safe inside a signal handler: the
// terminal's modes as they were found, and the terminal's own strings that
// leave the alternate screen, reset the keypad and attributes and show the
// cursor, taken from terminfo when the terminal starts.
struct GiveBack {
  int fd = -1;
  termios modes{};
  char text[256] = {};
  std::size_t length = 0;
  // In curses mode: there is something to give back.
  volatile std::sig_atomic_t owed = 0;
};
GiveBack give_back_state;

void add_text(std::string_view text) {
  GiveBack& g = give_back_state;
  if (g.length + text.size() > sizeof g.text) return;
  std::memcpy(g.text + g.length, text.data(), text.size());
  g.length += text.size();
}

void add_capability(const char* name) {
  char* value = tigetstr(name);
  // terminfo's mark for a capability that is not a string.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (value != nullptr && value != reinterpret_cast<char*>(-1)) add_text(value);
}

// Straight to the terminal, past curses: for the strings that change a
// mode of the terminal itself. Safe inside a signal handler.
void send(std::string_view text) noexcept {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(give_back_state.fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void give_back() noexcept {
  GiveBack& g = give_back_state;
  if (!g.owed) return;
  g.owed = 0;
  send({g.text, g.length});
  tcsetattr(g.fd, TCSADRAIN, &g.modes);
}

// The action of `signo` before the terminal started, among `signals`.
template <std::size_t N>
void restore_action(int signo, const int (&signals)[N], const struct sigaction (&before)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (signals[i] == signo) sigaction(signo, &before[i], nullptr);
}

// The signals that end the process where it stands: the terminal is given
// back, and the signal then does what it did before the terminal started
// (the default, or the handler that was there).
constexpr int fatal_signals[] = {SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};
struct sigaction before_fatal[std::size(fatal_signals)];

void on_fatal_signal(int signo) {
  give_back();
  restore_action(signo, fatal_signals, before_fatal);
  // Delivered again once this handler returns, to the action restored.
  raise(signo);
}

std::terminate_handler before_terminate = nullptr;

void on_terminate() {
  give_back();
  if (before_terminate != nullptr) before_terminate();
  std::abort();
}

// Once per process, before curses takes the terminal, so that curses keeps
// its hands off these signals.
void install_ways_out() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  take_stop_signals();
  before_ending_at_once(give_back);
  struct sigaction fatal {};
  fatal.sa_handler = on_fatal_signal;
  sigemptyset(&fatal.sa_mask);
  for (std::size_t i = 0; i < std::size(fatal_signals); ++i)
    sigaction(fatal_signals[i], &fatal, &before_fatal[i]);
  before_terminate = std::set_terminate(on_terminate);
  modcall::at_fatal_end(give_back);
}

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

// Cut to `width` characters; each the locale cannot show is drawn as a
// line-drawing character or its nearest ASCII.
void put(WINDOW* window, int y, int x, std::string_view text, int width) {
  if (width <= 0) return;
  const std::u32string wide = cp1252::decode_utf8(text);
  wmove(window, y, x);
  for (std::size_t i = 0; i < std::min<std::size_t>(wide.size(), width); ++i) {
    const char32_t c = wide[i];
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

// Function keys as the common terminals send them where the terminal's
// description has other strings (PuTTY, the Linux console, VT100 and VT220
// keyboards, xterm's old modes), so that ncurses decodes them too.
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

// ---- bracketed paste, where the terminal's description has it ----

// The keys ncurses gives for the strings around a paste.
constexpr int paste_begins = KEY_MAX + 1;
constexpr int paste_ends = KEY_MAX + 2;

struct BracketedPaste {
  const char* on = nullptr;  // nullptr: the terminal has no bracketed paste
  const char* off = nullptr;
};
BracketedPaste paste;

const char* capability(const char* name) {
  const char* value = tigetstr(name);
  // terminfo's mark for a capability that is not a string.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// Pasted text comes as characters typed, without its Tabs and line ends,
// so that none of them acts as a key.
void start_bracketed_paste() {
  const char* on = capability("BE");
  const char* off = capability("BD");
  const char* begins = capability("PS");
  const char* ends = capability("PE");
  if (on == nullptr || off == nullptr || begins == nullptr || ends == nullptr) return;
  define_key(begins, paste_begins);
  define_key(ends, paste_ends);
  paste = {on, off};
  add_text(off);
  send(on);
}

// What was pasted and is still to be handed over, a character at a time.
std::u32string pasted;

void read_paste() {
  wint_t c = 0;
  for (int got; (got = get_wch(&c)) != ERR;) {
    if (got == KEY_CODE_YES && c == static_cast<wint_t>(paste_ends)) return;
    if (got == OK && c >= 0x20 && c != 0x7F) pasted.push_back(static_cast<char32_t>(c));
  }
}

// Drawing takes the terminal again after a suspend (curses does so on the
// next refresh), so it is owed back again.
void take_terminal() {
  if (give_back_state.owed != 0) return;
  if (paste.on != nullptr) send(paste.on);
  give_back_state.owed = 1;
}

// Curses has given the terminal back.
void handed_back() { give_back_state.owed = 0; }

// Before curses gives the terminal back.
void end_bracketed_paste() {
  if (give_back_state.owed != 0 && paste.off != nullptr) send(paste.off);
}

// Text in lines of at most `width` characters, broken at spaces where it
// can be; nothing is cut off.
std::vector<std::string> wrapped(std::string_view text, std::size_t width) {
  width = std::max<std::size_t>(width, 1);
  const std::u32string wide = cp1252::decode_utf8(text);
  const auto utf8 = [&](std::size_t from, std::size_t to) {
    std::string out;
    for (std::size_t i = from; i < to; ++i) cp1252::append_utf8(out, wide[i]);
    return out;
  };
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (wide.size() - at > width) {
    std::size_t cut = wide.rfind(U' ', at + width);
    if (cut == std::u32string::npos || cut <= at) cut = at + width;  // one long word
    lines.push_back(utf8(at, cut));
    at = cut;
    while (at < wide.size() && wide[at] == U' ') ++at;
  }
  lines.push_back(utf8(at, wide.size()));
  return lines;
}

// A page with its lines wrapped to the terminal's width.
Page wrapped(const Page& page) {
  Page out{page.title, {}, page.keys};
  for (const auto& line : page.lines)
    for (auto& part : wrapped(line, static_cast<std::size_t>(std::max(COLS, 1))))
      out.lines.push_back(std::move(part));
  return out;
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

// Draws the form, its body scrolled down by `first` rows.
void draw(const Form& form, std::size_t first = 0) {
  take_terminal();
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

constexpr wint_t redraw_key = 0x0C;  // Ctrl-L

// The mouse as a key: the wheel as the arrows, a click as the key of the
// spot it lands on (on `form` drawn from body row `first`), or nothing.
Key mouse_key(const Form* form, std::size_t first) {
  MEVENT event{};
  if (getmouse(&event) != OK) return {Key::Name::other};
  if ((event.bstate & BUTTON4_PRESSED) != 0) return {Key::Name::up};
  if ((event.bstate & BUTTON5_PRESSED) != 0) return {Key::Name::down};
  if ((event.bstate & BUTTON1_PRESSED) == 0 || form == nullptr) return {Key::Name::other};
  for (const auto& spot : form->spots) {
    const auto y = screen_row(*form, spot.place.row, first);
    const auto x = static_cast<std::size_t>(event.x);
    if (y == event.y && x >= spot.place.column && x < spot.place.column + spot.place.width)
      return spot.key;
  }
  return {Key::Name::other};
}

// Whether the whole form fits the terminal.
bool fits(const Form& form) {
  std::size_t widest = 0;
  for (const auto& row : form.rows) widest = std::max(widest, cp1252::columns(row));
  return form.rows.size() <= static_cast<std::size_t>(std::max(LINES, 0)) &&
         widest <= static_cast<std::size_t>(std::max(COLS, 0));
}

// In place of a form that does not fit: how large the terminal must be,
// in the middle of it.
void draw_too_small(const Form& form) {
  take_terminal();
  std::size_t widest = 0;
  for (const auto& row : form.rows) widest = std::max(widest, cp1252::columns(row));
  const std::string text = "A janela precisa de " + std::to_string(widest) + " colunas e " +
                           std::to_string(form.rows.size()) + " linhas; o terminal tem " +
                           std::to_string(COLS) + " e " + std::to_string(LINES) +
                           ". Aumente-o, ou saia com F10 (Esc 0).";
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
// screen set to end. Ctrl-L draws the whole terminal again, as a resize does.
std::optional<Key> read_key(bool function_keys_mean_something = false, const Form* form = nullptr,
                            std::size_t first = 0) {
  if (stop_signal_received() != 0) return std::nullopt;
  wint_t c = 0;
  if (!pasted.empty()) {
    const char32_t next = pasted.front();
    pasted.erase(0, 1);
    return Key{Key::Name::character, next};
  }
  switch (get_wch(&c)) {
    case KEY_CODE_YES:
      if (c == static_cast<wint_t>(paste_begins)) {
        read_paste();
        return Key{Key::Name::other};
      }
      return c == KEY_MOUSE ? mouse_key(form, first) : key_for_code(c);
    case OK:
      if (c == 0x1B) return after_escape(function_keys_mean_something);
      if (c == redraw_key) {
        clearok(curscr, TRUE);
        return Key{Key::Name::resize};
      }
      return key_for_char(c);
    default:
      return std::nullopt;  // input is gone
  }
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
// in sight.
Form with_scroll_hint(Form form, std::size_t first) {
  const std::size_t body = form.rows.size() - form.footer;
  if (body <= fit(form)) return form;
  if (form.footer == 0) {
    form.rows.emplace_back();
    form.footer = 1;
  }
  const std::size_t last = std::min(first + fit(form), body);
  form.rows.back() += "   ↑↓ PgUp PgDn: rolar (linhas " + std::to_string(first + 1) + "-" +
                      std::to_string(last) + " de " + std::to_string(body) + ")";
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
      const Form form = page_form(wrapped(page));
      const std::size_t body = form.rows.size() - form.footer;
      const Form shown = with_scroll_hint(form, first);
      draw(shown, first);
      const auto key = read_key(false, &shown, first);
      if (!key || leaves_page(*key)) return;
      first = scrolled(first, *key, fit(shown), body);
    }
  }

  std::optional<std::size_t> choose(const Page& page, const std::vector<std::string>& items,
                                    std::size_t current) override {
    std::size_t highlight = current < items.size() ? current : 0;
    std::size_t first = 0;
    for (;;) {
      const Page laid_out = wrapped(page);
      const Form form = page_form(laid_out, items, highlight);
      first = in_sight(first, item_row(laid_out, highlight), fit(form));
      draw(form, first);
      const auto key = read_key(false, &form, first);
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

  Input next_input(const Form& form) override {
    const bool whole = fits(form);
    if (whole)
      draw(form);
    else
      draw_too_small(form);
    Input input;
    if (const auto key = read_key(true, whole ? &form : nullptr)) {
      input.kind = Input::Kind::key;
      input.key = *key;
    }
    return input;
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
  SCREEN* session_;
};

}  // namespace

app::Result<std::unique_ptr<Backend>> start_terminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    return app::Failure{
        "standard input and output must be a terminal (or play a script with --script FILE)"};
  std::setlocale(LC_ALL, "");
  const auto type = drawable_terminal_type(STDOUT_FILENO);
  if (!type) return app::Failure{type.error()};
  const std::string& name = *type;

  GiveBack& g = give_back_state;
  g.fd = STDOUT_FILENO;
  if (tcgetattr(g.fd, &g.modes) != 0)
    return app::Failure{std::string("the terminal's modes cannot be read: ") +
                        std::strerror(errno)};
  install_ways_out();
  SCREEN* session = newterm(name.c_str(), stdout, stdin);
  if (session == nullptr)
    return app::Failure{"the terminal type \"" + name + "\" (TERM) cannot be started"};
  set_term(session);
  g.length = 0;
  for (const char* capability : {"sgr0", "cnorm", "rmkx", "rmcup"}) add_capability(capability);
  // Clicks and the wheel, acted on when pressed. ncurses turns the mouse off
  // and on with curses mode; a way out without curses turns off what xterm
  // and its kin report.
  mouseinterval(0);
  if (mousemask(BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr) != 0)
    add_text("\x1b[?1000l\x1b[?1002l\x1b[?1006l");
  g.owed = 1;
  cbreak();
  noecho();
  keypad(stdscr, TRUE);
  define_function_key_variants();
  start_bracketed_paste();
  set_escdelay(esc_sequence_ms);
  return std::unique_ptr<Backend>(std::make_unique<Terminal>(session));
}

}  // namespace appscreen
