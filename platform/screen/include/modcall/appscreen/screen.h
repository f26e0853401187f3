// The screen service of the platform stand-ins: one per process, shared by
// the host, the screen-set manager SCRRUN and every stand-in that shows a
// screen of its own (message box, busy indicator, help, about box, detail
// window, query modules). It runs either on the terminal (ncurses, wide
// characters) or from a script of user actions, printing every screen as
// text. All text handed to it is UTF-8; fields are converted with
// common/cp1252.h before they get here.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "modcall/result.h"

namespace appscreen {

// ---- for the host, before the first module call ----

// An action on a form that the form's owner defines for scripts: the word
// that starts its line, and what follows the word.
struct ActionSpelling {
  enum class Argument {
    none,
    text,    // the rest of the line, not empty
    number,  // a number from 1
  };
  std::string_view word;
  Argument argument = Argument::none;
};

// Without a call of use_script, the environment may choose for any host:
// APP_SCREEN_SCRIPT=FILE plays FILE as use_script does, but since the host
// hands over no actions, a line whose word is none of the generic ones is
// checked when it is met, against the actions declared by then (below). It
// is read when a screen is first needed; a file that cannot be read, or a
// generic line that is wrong, is reported on standard error, and then no
// screen is shown at all.
//
// Plays the user actions of a script file and prints every screen to
// standard output instead of using the terminal. Besides the keys and the
// answers to pages and lists, the script may hold the `actions` of the forms
// it will meet. The reason, when the file cannot be read or is not a valid
// script.
app::Result<> use_script(const std::string& path, std::span<const ActionSpelling> actions);
// Shows the screens on the terminal from here on, or gives the reason it
// cannot: no terminal, or one that cannot draw. For a host that wants to
// know before the first screen; otherwise the terminal is tried on first
// use and, failing that, nothing is shown.
app::Result<> use_terminal();
// What a host gets without choosing: the back-end that the environment names
// (APP_SCREEN_WEB, APP_SCREEN_SCRIPT), or else the terminal, with the reason it cannot be.
app::Result<> use_default();
// Serves every screen to one browser at `where`, "[ADDRESS:]PORT" (the
// loopback address when ADDRESS is left out; PORT 0 picks a free port), and
// prints the address to open, with its token, as the first line of standard
// output. The reason, when it cannot listen there.
app::Result<> use_web(std::string_view where);
// Leaves the terminal as it was found; the host calls it before it exits,
// and it happens at the process's exit anyway.
void finish();
// SIGINT, SIGTERM and SIGHUP end the screen set as F10 does (a second one
// ends the process at once); the signal that did, 0 when none came. A
// host exits with 128 and its number.
[[nodiscard]] int stop_signal();
// The first line of the script that did not fit the screen it met, with
// what was expected there; nothing while the script has gone as written.
[[nodiscard]] std::optional<std::string> script_error();

// The text of the last message box shown while no form had been shown yet,
// when none has been shown since: what a window that never opened said.
[[nodiscard]] std::optional<std::string> message_without_window();

// ---- for the modules ----

// The actions that scripts may take on the forms of the caller (SCRRUN's
// window), for a script that the environment chose. Declaring a word again
// replaces its argument; the words are copied.
void declare_actions(std::span<const ActionSpelling> actions);

// A part of a page with a heading of its own: sentences, then pairs of a
// label and its value, then a table under its column headings. Any of them
// may be left out.
struct Section {
  struct Value {
    std::string label;
    std::string value;
  };
  struct Row {
    std::vector<std::string> cells;
    // For a tree: how deep the row stands under the rows above it, which
    // its first cell shows (0 for a table that is no tree).
    std::size_t depth = 0;
  };
  std::string heading;
  std::vector<std::string> paragraphs;
  std::vector<Value> values;
  std::vector<std::string> columns;  // the table's headings; no table without them
  std::vector<Row> rows;
};

// A screen of its own: a title, lines of text taken as they are (help and
// about pages), sections after them, and a line naming the keys. Each
// back-end lays the sections out its own way: the terminal in columns that
// fit its width, a script as plain text, the browser as tables and lists.
struct Page {
  std::string title;
  std::vector<std::string> lines;
  std::string keys;
  std::vector<Section> sections = {};  // given or not, as a page of lines alone needs none
};

// Whether screens can be shown at all (a terminal, or a script).
[[nodiscard]] bool available();
// Shows the page until the user dismisses it: Enter, Esc or F10 on the
// terminal (arrows and page keys scroll a long page), "ok" or "back" in a
// script.
void show_page(const Page& page);
// Shows the page with a list of items to choose from, the item `current`
// highlighted first; the index chosen, or nothing when the user leaves
// without choosing. Arrows and Enter choose, Esc or F10 leaves; in a script
// "pick N" (from 1) or "back".
[[nodiscard]] std::optional<std::size_t> choose(const Page& page,
                                                const std::vector<std::string>& items,
                                                std::size_t current = 0);
// A message box; without a terminal or script, the text goes to standard error.
// On the terminal it waits for Enter or Esc; a script prints it and goes on.
void message_box(std::string_view title, std::string_view text);
// The busy indicator: up until busy_off.
void busy_on(std::string_view text);
void busy_off();

// ---- for the screen-set manager ----

// The screen set has ended: the terminal goes back to how it was found, so
// that what the host prints next shows normally, until the next screen.
void suspend();

// A key as the user pressed it. Esc followed by a digit counts as the
// function key of that number (Esc 0 is F10), for terminals and multiplexers
// that swallow function keys; Alt and a digit sends the same.
struct Key {
  enum class Name {
    character,  // `ch` holds the character, control characters included
    enter,
    tab,
    back_tab,
    up,
    down,
    left,
    right,
    home,
    end,
    page_up,
    page_down,
    backspace,
    del,
    escape,
    function,  // `number` holds 1 to 12
    resize,    // the terminal changed size: draw again
    point,     // a click on a spot of the form: `number` as the form's owner gave it
    other,     // a key with no meaning here
  };
  Name name = Name::other;
  char32_t ch = 0;
  int number = 0;
};

// A whole screen of a form: rows of UTF-8 text from the top, the last
// `footer` of them kept at the bottom of a taller terminal (and drawn over
// the rows above on a shorter one). Marks are shown in reverse video; the
// cursor shows only where given. Columns count characters.
struct Form {
  struct Mark {
    std::size_t row;
    std::size_t column;
    std::size_t width;
  };
  std::vector<std::string> rows;
  std::size_t footer = 0;
  std::vector<Mark> marks;
  std::optional<Mark> cursor;  // width unused
  // Where a click (on a terminal with a mouse) acts as a key.
  struct Spot {
    Mark place;
    Key key;
  };
  std::vector<Spot> spots;

  // The same form as controls, for a back-end that draws its own (the
  // browser); given by the form's owner beside the rows. Its entry and its
  // list answer with the owner's actions: `entry.action` with the entry's
  // whole text, `list.action` with the item chosen, from 1.
  struct Entry {
    std::string label;
    std::string value;
    std::size_t width = 0;
    std::string action;
    bool invalid = false;  // the form's message speaks of what it holds
  };
  struct List {
    std::string label;
    std::vector<std::string> items;
    std::size_t current = 0;
    std::string action;
  };
  struct Value {
    std::string label;
    std::string value;
  };
  struct Group {
    std::string heading;  // may be empty
    std::vector<Value> values;
  };
  struct Button {
    std::string label;  // the footer's words, "F5 Consultar"
    Key key;
  };
  struct Controls {
    std::string title;
    std::string id;  // the program's name, shown beside the title
    Entry entry;
    List list;
    bool list_focused = false;  // else the entry has the focus
    std::vector<Group> groups;
    std::string message;
    std::vector<Button> buttons;
  };
  std::optional<Controls> controls;
};

// What the user does next on a form.
struct Input {
  enum class Kind {
    key,     // a key, from the terminal or a script's "key NAME"
    action,  // a script's action on the form: `action`, with `text` or `number`
    // script answers to the stand-ins' screens
    ok,
    back,
    pick,  // `number`: the item to pick, from 1
    end,   // the script is over, or the terminal is gone
  };
  Kind kind = Kind::end;
  Key key;
  std::string action;  // the word, as the owner of the form spells it
  std::string text;
  std::size_t number = 0;
  std::size_t line = 0;  // in the script, from 1
};

// Shows the form and waits for what the user does next: a key on the
// terminal, the script's next action otherwise (the form printed first).
[[nodiscard]] Input next_input(const Form& form);
// The script's action does not fit where it came: reported on standard
// error, and the script counts as over from here on.
void refuse(const Input& input, std::string_view expected);
// The terminal bell; nothing in a script.
void beep();

// The key a script names after "key" (a name such as "enter" or "f5", or a
// single character); nothing for an unknown name.
[[nodiscard]] std::optional<Key> key_named(std::string_view name);
// The name key_named takes for a key that has one ("enter", "f5"); empty
// for a character or a key with no name.
[[nodiscard]] std::string key_name(const Key& key);

}  // namespace appscreen
