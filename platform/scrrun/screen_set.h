// A screen set as SCRRUN serves it: one window, its fields bound to bytes of
// SCREEN-DATA, and its dialogue, read from the set's file beside the
// modules ("PGMS\KST\KSTP2210" is PGMS/KST/KSTP2210.toml under the module
// root) and checked as a whole before any of it is used. Texts are UTF-8;
// object names and codes are the bytes SCREEN-DATA holds.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace scrrun {

// Bytes of SCREEN-DATA, inside its 5930.
struct Bytes {
  std::size_t offset = 0;
  std::size_t width = 0;
};

// Where a control stands on the window's grid, and how many columns its
// value takes there (0: as many as it needs).
struct Place {
  std::size_t row = 0;
  std::size_t column = 0;
  std::size_t width = 0;
};

// An event the window hands to the program: its code (one of
// outside::event's) on the object named, or on the object of the control
// that has the focus.
struct Event {
  char code = ' ';
  std::string object;
  bool of_focus = false;
};

// A field the user types into.
struct Entry {
  std::string name;
  std::string object;
  std::string label;
  Place place;
  Bytes field;
  std::array<bool, 256> allowed{};  // the bytes it takes
  bool capitals = false;            // letters a to z go in as A to Z
  // Leaving it changed hands this over, and the program's answer tells
  // whether the value is accepted: no message. A value that the program
  // changed is handed over at once, and one the set starts on counts as
  // accepted.
  std::optional<Event> validation;
  // The notices it gives: a refused character ({char} names it, as U+0041),
  // no room left, and a key that needs an accepted value when the field is
  // empty or its value was not accepted.
  std::string refused, full, missing, not_accepted;
};

// A list to choose from: lines of SCREEN-DATA, as many as a count says.
struct List {
  std::string name;
  std::string object;
  std::string label;
  Place place;
  std::size_t first_line = 0;  // offset of its first line
  std::size_t lines = 0;
  std::size_t line_width = 0;
  std::size_t item_width = 0;  // from the start of each line
  Bytes count;                 // display digits
  Bytes chosen;                // the item chosen is copied here
  // Handed over one after the other on a choice, as long as the program
  // brings no message back.
  std::vector<Event> on_choice;
  bool choose_at_start = false;  // when the program holds no choice yet
  int enter_key = 0;             // Enter chooses, then presses this key; 0: none
};

// A field that is only shown.
struct Value {
  enum class Shows { text, digits, date, code };
  struct Meaning {
    std::string code;  // the field's bytes, trailing spaces left out
    std::string meaning;
  };
  std::string name;
  std::string label;
  Place place;
  Bytes field;
  Shows shows = Shows::text;
  std::vector<Meaning> meanings;  // for a code
  // Shown after the value in brackets, when it holds more than spaces.
  std::optional<Bytes> beside;
};

// A function key of the window.
struct Key {
  int number = 0;  // F1 to F12
  std::string words;
  std::string script;  // the word a script presses it with
  std::optional<Event> event;
  std::optional<std::size_t> needs;  // the entry whose value must be accepted first
  // Said on the message line once the program is back without a message;
  // {NAME.count} is the count of the list NAME.
  std::string said;
  bool ends = false;  // ends the dialogue with outside::end_of_dialogue
};

// A control that takes the focus: the entry or list of that index.
struct Control {
  enum class Kind { entry, list } kind;
  std::size_t index;
};

struct Heading {
  std::string text;
  Place place;
};

struct ScreenSet {
  std::string title;
  std::string id;      // shown beside the title
  std::string object;  // the window's own object name
  Bytes message;       // the program's message text
  Bytes status;        // display digits: zeros, or the code of that message
  Place message_place;
  std::vector<Entry> entries;
  std::vector<List> lists;
  std::vector<Value> values;
  std::vector<Heading> headings;
  std::vector<Control> focus;  // in the order Tab goes
  std::vector<Key> keys;
  std::string hints;  // the keys that are no function keys, as the footer tells them
};

// The set in the file, or one line that names the file, the line and the
// column of what is wrong, and what is: "FILE:LINE:COLUMN: what".
[[nodiscard]] app::Result<ScreenSet> load_screen_set(const std::string& path);
// The same for a text, named `path` in the messages.
[[nodiscard]] app::Result<ScreenSet> parse_screen_set(std::string_view text,
                                                      const std::string& path);

// The file of the set that SC-SET-NAME names, by the rule that finds a
// module: "PGMS\KST\KSTP2210" is PGMS/KST/KSTP2210.toml under the module
// roots; nothing for a name that names no module.
[[nodiscard]] std::optional<std::string> screen_set_file(std::string_view set_name);

// The key that ends the dialogue, which the loader makes sure there is.
[[nodiscard]] const Key& ending_key(const ScreenSet& set);
[[nodiscard]] const Key* key_numbered(const ScreenSet& set, int number);

}  // namespace scrrun
