// A screen set as SCRRUN serves it: one window, its fields bound to bytes of
// the program's own record, and its dialogue, read from the set's file beside the
// modules ("PGMS\KST\KSTP2210" is PGMS/KST/KSTP2210.toml under the module
// root) and checked as a whole before any of it is used. Texts are UTF-8;
// object names and codes are the bytes the record holds.
//
// Each part has its `serialize` beside it, which writes it to the set's
// compiled form and reads it back (compiled_set.h) field by field, as cereal
// calls it: a field added to a part goes into its serialize too (a form
// made before is then of another format, compiled_set.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modcall/result.h"

namespace scrrun {

// The record the program hands SCRRUN as its data block, which begins with
// the head (outside/screen_head.h): its name, for the messages, and its size.
struct DataRecord {
  std::string name;
  std::size_t size = 0;
  bool operator==(const DataRecord&) const = default;
};

template <class Archive>
void serialize(Archive& a, DataRecord& x) {
  a(x.name, x.size);
}

// Bytes of the record, inside its size.
struct Bytes {
  std::size_t offset = 0;
  std::size_t width = 0;
  bool operator==(const Bytes&) const = default;
};

template <class Archive>
void serialize(Archive& a, Bytes& x) {
  a(x.offset, x.width);
}

// Where something stands on the window's grid of characters, from its top
// left corner.
struct Place {
  std::size_t row = 0;
  std::size_t column = 0;
  bool operator==(const Place&) const = default;
};

template <class Archive>
void serialize(Archive& a, Place& x) {
  a(x.row, x.column);
}

// An event the window hands to the program: its code (one of
// outside::event's) on the object named, or on the object of the control
// that has the focus.
struct Event {
  char code = ' ';
  std::string object;
  bool of_focus = false;
  bool operator==(const Event&) const = default;
};

template <class Archive>
void serialize(Archive& a, Event& x) {
  a(x.code, x.object, x.of_focus);
}

// Words on the grid, or a line across it.
struct Text {
  enum class Kind { words, rule, heading, hint };
  Kind kind = Kind::words;
  std::string text;
  Place at;
  std::size_t width = 0;  // of a rule or a heading's line
  std::string line;       // the character that line is drawn with
  bool operator==(const Text&) const = default;
};

template <class Archive>
void serialize(Archive& a, Text& x) {
  a(x.kind, x.text, x.at, x.width, x.line);
}

// A field the user types into: its label at `at`, its value from
// `value_column`.
struct Entry {
  std::string name;
  std::string object;
  std::string label;
  Place at;
  std::size_t value_column = 0;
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
  bool operator==(const Entry&) const = default;
};

template <class Archive>
void serialize(Archive& a, Entry& x) {
  a(x.name, x.object, x.label, x.at, x.value_column, x.field, x.allowed, x.capitals, x.validation,
    x.refused, x.full, x.missing, x.not_accepted);
}

// A list to choose from: lines of the record, as many as a count says. Its
// label at `at`, its items on the rows below from `item_column`.
struct List {
  std::string name;
  std::string object;
  std::string label;
  Place at;
  std::size_t item_column = 0;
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
  bool operator==(const List&) const = default;
};

template <class Archive>
void serialize(Archive& a, List& x) {
  a(x.name, x.object, x.label, x.at, x.item_column, x.first_line, x.lines, x.line_width,
    x.item_width, x.count, x.chosen, x.on_choice, x.choose_at_start, x.enter_key);
}

// A field that is only shown: its label at `at`, its value from
// `value_column`.
struct Value {
  enum class Shows {
    text,   // without its padding
    code,   // display digits as they are
    date,   // display digits YYYYMMDD as DD/MM/YYYY
    coded,  // with the meaning of the code when it has one
  };
  struct Meaning {
    std::string code;  // the field's bytes, trailing spaces left out
    std::string meaning;
    bool operator==(const Meaning&) const = default;
  };
  std::string name;
  std::string label;
  Place at;
  std::size_t value_column = 0;
  Bytes field;
  Shows shows = Shows::text;
  std::vector<Meaning> meanings;  // of a coded value
  // Shown after the value in brackets.
  std::optional<Bytes> beside;
  bool operator==(const Value&) const = default;
};

template <class Archive>
void serialize(Archive& a, Value::Meaning& x) {
  a(x.code, x.meaning);
}

template <class Archive>
void serialize(Archive& a, Value& x) {
  a(x.name, x.label, x.at, x.value_column, x.field, x.shows, x.meanings, x.beside);
}

// Values that belong together, under a heading or none.
struct Group {
  std::optional<Text> heading;
  std::vector<Value> values;
  std::string blank;  // what a value shows when its field holds nothing
  bool operator==(const Group&) const = default;
};

template <class Archive>
void serialize(Archive& a, Group& x) {
  a(x.heading, x.values, x.blank);
}

// A function key of the window, with the words that name it.
struct Key {
  int number = 0;  // F1 to F12
  std::string words;
  std::optional<Place> at;  // none: not drawn on the grid
  std::string script;       // the word a script presses it with
  std::optional<Event> event;
  std::optional<std::size_t> needs;  // the entry whose value must be accepted first
  // Said on the message line once the program is back without a message;
  // {NAME.count} is the count of the list NAME.
  std::string said;
  bool ends = false;    // ends the dialogue with outside::end_of_dialogue
  bool escape = false;  // Esc presses it too
  bool operator==(const Key&) const = default;
};

template <class Archive>
void serialize(Archive& a, Key& x) {
  a(x.number, x.words, x.at, x.script, x.event, x.needs, x.said, x.ends, x.escape);
}

// A control of the window, in the order the file gives them: the one of
// that index among those of its kind.
struct Control {
  enum class Kind { text, entry, list, group, message, key } kind;
  std::size_t index;
  bool operator==(const Control&) const = default;
};

template <class Archive>
void serialize(Archive& a, Control& x) {
  a(x.kind, x.index);
}

struct ScreenSet {
  DataRecord record;
  std::string title;
  std::string id;  // shown beside the title
  std::optional<Place> title_at, id_at;
  std::string object;  // the window's own object name
  // How the grid shows the control that has the focus.
  std::string focus_marker;
  bool focus_reversed = false;
  // The message line: the program's message text while the status says
  // there is one (display digits, zeros when there is none).
  Bytes message;
  Bytes status;
  Place message_at;
  std::vector<Text> texts;
  std::vector<Entry> entries;
  std::vector<List> lists;
  std::vector<Group> groups;
  std::vector<Key> keys;
  std::vector<Control> controls;
  // The entries and lists in the order of the controls, which Tab follows;
  // the first has the focus when the set starts.
  std::vector<Control> focus;
  bool operator==(const ScreenSet&) const = default;
};

template <class Archive>
void serialize(Archive& a, ScreenSet& x) {
  a(x.record, x.title, x.id, x.title_at, x.id_at, x.object, x.focus_marker, x.focus_reversed,
    x.message, x.status, x.message_at, x.texts, x.entries, x.lists, x.groups, x.keys, x.controls,
    x.focus);
}

// The set in the file, or one line that names the file, the line and the
// column of what is wrong, and what is: "FILE:LINE:COLUMN: what". The set
// is taken from the compiled form beside the file when that was made from
// the very text the file holds (compiled_set.h), and read from the text
// otherwise.
[[nodiscard]] app::Result<ScreenSet> load_screen_set(const std::string& path);
// The same for a text, named `path` in the messages: read by the TOML
// library, loaded the first time (toml_library.h).
[[nodiscard]] app::Result<ScreenSet> parse_screen_set(std::string_view text,
                                                      const std::string& path);

// The file of the set that SC-SET-NAME names, by the rule that finds a
// module: "PGMS\KST\KSTP2210" is PGMS/KST/KSTP2210.toml under the module
// roots; nothing for a name that names no module.
[[nodiscard]] std::optional<std::string> screen_set_file(std::string_view set_name);

// The key that ends the dialogue, which the loader makes sure there is.
[[nodiscard]] const Key& ending_key(const ScreenSet& set);
[[nodiscard]] const Key* key_numbered(const ScreenSet& set, int number);
// The key that Esc presses; none when no key says so.
[[nodiscard]] const Key* escape_key(const ScreenSet& set);

}  // namespace scrrun
