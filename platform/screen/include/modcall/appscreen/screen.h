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
#include <variant>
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
    // A click on control `control` of the form (its index in
    // Form::controls): on an entry, `ch` columns into its value and `number`
    // 0; on a list, on its item `number`, from 1.
    point,
    other,  // a key with no meaning here
  };
  Name name = Name::other;
  char32_t ch = 0;
  int number = 0;
  std::size_t control = 0;

  bool operator==(const Key&) const = default;
};

// Where something stands on a form's grid of characters, counted from its
// top left corner; columns count characters.
struct Place {
  std::size_t row = 0;
  std::size_t column = 0;

  bool operator==(const Place&) const = default;
};

// A whole screen of a window, as its owner (a screen set) describes it: a
// title and an identifier, then controls in the order a reader meets them.
// Each back-end lays them out itself:
// - the terminal and a script draw each control at its place on a grid of
//   characters, a label followed by ":". The places are the owner's, rows
//   below a list of any length included: nothing is moved to fit but words
//   that stand alone on a row (keys, words, hints, the title and the
//   identifier), which keep their order along it, each pushed right past
//   the one before it with a space where it would run into it; otherwise a
//   control drawn later stands over one drawn before where they meet. A
//   click on the terminal acts as the user's key would: on an entry it
//   gives it the focus with the cursor where it fell, on a list item it
//   chooses it (each a Key::Name::point), on a key's words it presses the
//   key;
// - the browser builds a page from the order and kinds alone, with no
//   regard for places; a run of value groups stands in one block, and so
//   does a run of buttons.
// What the user does comes back from next_input: keys, clicks, and the
// owner's own actions that its entries and lists name (a script's lines,
// the browser's edits). Tab and Shift+Tab are the owner's to move the focus
// with: the browser, where the user moves it to another entry or list,
// sends Tab as many times as the order of the controls asks. Every member
// starts from a value of its own, so that a control can be written with
// just the designated initializers it needs.
struct Form {
  // Words on the grid, or a line across it.
  struct Text {
    enum class Kind {
      words,    // as they are; a paragraph in the browser
      rule,     // `line` repeated across `width` columns, no words; none in the browser
      heading,  // the words within such a line, after two of its characters
                // ("── Detalhes ───"); a heading in the browser
      hint,     // keys told in words for the keyboard ("Tab campo  ↑↓ opção"); none in
                // the browser, whose controls are clicked and whose keys are buttons
    };
    Kind kind = Kind::words;
    std::string text{};
    Place at{};
    std::size_t width = 0;   // rule, heading: how many columns the line covers from `at`
    std::string line = "─";  // the character the line is drawn with

    bool operator==(const Text&) const = default;
  };

  // A field that the user types into. On the grid: the label at `at`, and
  // the value from `value_column` in brackets that hold `width` characters;
  // while it has the focus, the cursor `cursor` characters into the value.
  // The owner's `action` (a script's line, the browser's edit) carries the
  // whole text.
  struct Entry {
    std::string label{};
    Place at{};
    std::size_t value_column = 0;
    std::string value{};  // without the spaces that fill it up
    std::size_t width = 0;
    std::string action{};
    bool invalid = false;  // the message speaks of what it holds
    std::size_t cursor = 0;

    bool operator==(const Entry&) const = default;
  };

  // Items to choose one of. On the grid: the label at `at`, followed by
  // the place of the current item among them ("3/9") when there are any;
  // the items one a row under it, each from `item_column`: "*" before the
  // current one, its number from 1, and its text four columns from
  // `item_column`. The owner's `action` with the item's number (from 1)
  // chooses it.
  struct List {
    std::string label{};
    Place at{};
    std::size_t item_column = 0;
    std::vector<std::string> items{};
    std::size_t current = 0;  // from 0
    std::string action{};

    bool operator==(const List&) const = default;
  };

  // A label and the value it names: the label at `at`, the value from
  // `value_column` on the same row.
  struct Value {
    std::string label{};
    std::string value{};
    Place at{};
    std::size_t value_column = 0;

    bool operator==(const Value&) const = default;
  };
  // Values that belong together, under a heading of their own or none; the
  // browser takes the heading's words alone.
  struct Group {
    std::optional<Text> heading{};
    std::vector<Value> values{};

    bool operator==(const Group&) const = default;
  };

  // The line that tells the user what happened: the owner's message or
  // notice, empty most of the time.
  struct Message {
    std::string text{};
    Place at{};

    bool operator==(const Message&) const = default;
  };

  // A key that the form answers, with the words that name it ("F5
  // Consultar"): drawn at `at` on the grid, where a click presses it, and a
  // button in the browser. A key with no place is not drawn on the grid
  // (a hint may tell it there).
  struct Button {
    std::string words{};
    Key key{};
    std::optional<Place> at{};

    bool operator==(const Button&) const = default;
  };

  using Control = std::variant<Text, Entry, List, Group, Message, Button>;

  // How the grid shows which control has the focus, besides the cursor.
  struct FocusLook {
    std::string marker{};   // at column 0 of the row of its label (">"); none when empty
    bool reversed = false;  // its value, or its current item, in reverse video

    bool operator==(const FocusLook&) const = default;
  };

  std::string title{};
  std::string id{};  // the program's name, shown beside the title
  // Where the grid shows the title and the identifier; without a place,
  // the grid does not show it.
  std::optional<Place> title_at{};
  std::optional<Place> id_at{};
  std::vector<Control> controls{};
  // The entry or list that has the focus, by its index in `controls`.
  std::optional<std::size_t> focus{};
  FocusLook focus_look;

  bool operator==(const Form&) const = default;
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
