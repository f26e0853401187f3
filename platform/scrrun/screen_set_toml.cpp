// The screen-set file, read by toml++ (here alone, as its headers are slow to
// compile) and checked into a ScreenSet: whatever is wrong is reported with
// the line and column toml++ keeps for every key and value.
#include "platform/scrrun/toml_library.h"

// The parser alone, from the headers (see CMakeLists.txt): nothing here
// writes TOML.
#define TOML_HEADER_ONLY 1
// Both macros have to stand above the include: toml++ reads them while its headers are
// preprocessed, and defined further down they would change nothing.
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>
#include <algorithm>
#include <map>
#include <set>

#include "modcall/cp1252.h"
#include "modcall/module_call.h"
#include "modcall/outside/screen_data.h"
#include "modcall/outside/serial_details.h"
#include "platform/scrrun/actions.h"

namespace scrrun {
namespace {

// Taken from the record field's own type, so the limit on names follows the field if its width
// changes.
constexpr std::size_t object_width = decltype(outside::ScreenHead::object_name)::width;

// The event codes that a window may hand over in EVENT-CODE.
constexpr char event_codes[] = {outside::event::refresh,  outside::event::help,
                                outside::event::ctx_help, outside::event::object,
                                outside::event::process,  outside::event::message};

// What is wrong, and where.
struct Wrong {
  // A copy of the position, not a reference into the tree: the tree belongs to parse_toml's try
  // block and is gone by the time the handler there reads this.
  toml::source_position at;
  std::string what;
};

// The first mistake ends the reading, as parse_toml catches what is thrown here. Since this does
// not return, callers go on after the check as if it had held, and get() may dereference its node
// without an else.
[[noreturn]] void wrong(const toml::source_region& at, std::string what) {
  throw Wrong{at.begin, std::move(what)};
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A table of the file, read key by key: a key that nothing asks for is
// unknown, and said so once the table has been read.
class Table {
 public:
  // `name` as the file writes it ("entry.serial"); empty for the whole file.
  Table(const toml::table& table, std::string name) : table_(table), name_(std::move(name)) {}

  [[nodiscard]] std::string name() const { return name_.empty() ? "the file" : name_; }
  // A key of the table, as the file would write it in full.
  [[nodiscard]] std::string named(std::string_view key) const {
    // With the table "control 3" and the key "at" this gives "control 3.at"; keys of the whole
    // file stand without a prefix.
    return name_.empty() ? std::string(key) : name_ + "." + std::string(key);
  }
  [[nodiscard]] const toml::source_region& source() const { return table_.source(); }

  // Asking marks the value as known even when its type then turns out wrong. The address of the
  // node is what is remembered, so the parsed tree has to stay alive and unchanged until done().
  // Asking twice does no harm, and callers do so to get a position for a message.
  [[nodiscard]] const toml::node* find(std::string_view key) {
    const toml::node* node = table_.get(key);
    if (node != nullptr) asked_.push_back(node);
    return node;
  }
  // A key that is not there has no position of its own, so the message points at the table that
  // should hold it.
  [[nodiscard]] const toml::node& get(std::string_view key) {
    const toml::node* node = find(key);
    if (node == nullptr) wrong(source(), name() + " lacks " + quoted(key));
    return *node;
  }

  [[nodiscard]] std::string text(std::string_view key) { return text_of(get(key), key); }
  [[nodiscard]] std::string text_or(std::string_view key, std::string fallback = {}) {
    const toml::node* node = find(key);
    if (node == nullptr) return fallback;
    return text_of(*node, key);
  }
  [[nodiscard]] std::size_t number(std::string_view key) { return number_of(get(key), key); }
  [[nodiscard]] bool flag_or(std::string_view key, bool fallback) {
    const toml::node* node = find(key);
    if (node == nullptr) return fallback;
    if (!node->is_boolean()) wrong(node->source(), named(key) + " is true or false");
    return node->as_boolean()->get();
  }
  // The table handed back keeps its own list of asked keys. The parent's done() does not look
  // inside it, so whoever takes it must call done() on it too, or unknown keys in it pass
  // unnoticed.
  [[nodiscard]] Table table(std::string_view key) { return table_of(get(key), key); }
  [[nodiscard]] std::optional<Table> table_or(std::string_view key) {
    const toml::node* node = find(key);
    if (node == nullptr) return std::nullopt;
    return table_of(*node, key);
  }
  [[nodiscard]] const toml::array& array(std::string_view key) {
    const toml::node& node = get(key);
    if (!node.is_array()) wrong(node.source(), named(key) + " is a list [...]");
    return *node.as_array();
  }

  // Every key of the table that nothing asked for is a mistake: the first one.
  void done() const {
    // Asked values are recognised by address, and the message points at the key, not its value.
    // toml++ keeps a table sorted by key, so the one reported is the first by name, not by its
    // place in the file.
    for (const auto& [key, node] : table_)
      if (std::ranges::find(asked_, &node) == asked_.end())
        wrong(key.source(), "unknown key " + quoted(key.str()) + " in " + name());
  }

  // This and the two below check a node that the caller already holds, from find() or from a list.
  // They mark nothing as asked; the key serves the message alone.
  [[nodiscard]] std::string text_of(const toml::node& node, std::string_view key) const {
    if (!node.is_string()) wrong(node.source(), named(key) + " is a text \"...\"");
    return node.as_string()->get();
  }
  [[nodiscard]] std::size_t number_of(const toml::node& node, std::string_view key) const {
    // The sign is tested before the cast, as -1 would turn into a huge std::size_t and show up
    // later as an absurd offset or width.
    if (!node.is_integer() || node.as_integer()->get() < 0)
      wrong(node.source(), named(key) + " is a number from 0");
    return static_cast<std::size_t>(node.as_integer()->get());
  }
  [[nodiscard]] Table table_of(const toml::node& node, std::string_view key) const {
    if (!node.is_table()) wrong(node.source(), named(key) + " is a table");
    return Table(*node.as_table(), named(key));
  }

 private:
  const toml::table& table_;
  std::string name_;
  // The values that something asked for; a table holds a few, so a list
  // is searched faster than a set of their keys is built.
  std::vector<const toml::node*> asked_;
};

// A text for the data block: Windows-1252, which the file's UTF-8 must fit.
std::string field_bytes(const toml::source_region& at, std::string_view utf8,
                        std::string_view what) {
  // Each code point becomes one byte, so "é", two bytes in the file, is the single byte E9 here.
  // The first character without such a byte ends the reading; none is replaced.
  std::string out;
  for (const char32_t c : cp1252::decode_utf8(utf8)) {
    const auto byte = cp1252::from_unicode(c);
    if (!byte) wrong(at, std::string(what) + " holds a character that Windows-1252 has not");
    out += static_cast<char>(*byte);
  }
  return out;
}

// `count` stretches of `width` bytes from `offset` lie inside the record.
void inside(const toml::source_region& at, const DataRecord& record, std::size_t offset,
            std::size_t width, std::size_t count = 1) {
  // The order of the tests keeps the arithmetic in range: the subtraction cannot wrap once offset
  // is at most size, and dividing avoids an overflow of count * width. With size 100, offset 40
  // and width 20, 60 / 20 leaves room for 3 lines, so a count of 4 is refused. A width of 0 skips
  // the division and passes, so callers that need bytes must check for it.
  if (offset > record.size || (width != 0 && count > (record.size - offset) / width)) {
    const std::string what =
        count == 1 ? std::to_string(width) + " bytes"
                   : std::to_string(count) + " lines of " + std::to_string(width) + " bytes";
    wrong(at, what + " from offset " + std::to_string(offset) + " go past the " +
                  std::to_string(record.size) + " bytes of " + record.name);
  }
}

// Bytes of the record: `offset` and `width` in the table.
Bytes bytes_in(Table& t, const DataRecord& record, std::size_t least_width = 1) {
  // Calls no done(), as the table may hold other keys: an entry or a value writes offset and width
  // among its own, while bytes_table has a table for them alone.
  const Bytes b{t.number("offset"), t.number("width")};
  if (b.width < least_width)
    wrong(t.get("width").source(),
          t.named("width") + " is " + std::to_string(least_width) + " or more");
  inside(t.get("offset").source(), record, b.offset, b.width);
  return b;
}

// For keys such as count = { offset = ..., width = ... }: the inner table is finished here, so the
// caller has just its own left to finish.
Bytes bytes_table(Table& parent, std::string_view key, const DataRecord& record) {
  Table t = parent.table(key);
  const Bytes b = bytes_in(t, record);
  t.done();
  return b;
}

Place place_of(Table& parent, std::string_view key = "at") {
  Table t = parent.table(key);
  const Place p{t.number("row"), t.number("column")};
  t.done();
  return p;
}

std::string object_name(const toml::node& node, std::string_view text, std::string_view what) {
  if (text.empty() || text.size() > object_width)
    wrong(node.source(), std::string(what) + " is an object name of 1 to " +
                             std::to_string(object_width) + " characters");
  return field_bytes(node.source(), text, what);
}

Event event_in(Table& t) {
  Event e;
  const std::string code = t.text("code");
  // The message spells the codes out by hand, so a code added to event_codes has to be added there
  // as well.
  if (code.size() != 1 || std::ranges::find(event_codes, code[0]) == std::end(event_codes))
    wrong(t.get("code").source(), "unknown event code " + quoted(code) + " in " + t.name() +
                                      " (the codes are R, H, A, C, P and E)");
  e.code = code[0];
  e.of_focus = t.flag_or("on_focus", false);
  // An event takes its object either from the file or from the control in focus: exactly one of
  // the two must be given, and with on_focus the object is left as it was made.
  if (const toml::node* object = t.find("object")) {
    if (e.of_focus) wrong(object->source(), t.name() + " has an object and on_focus both");
    e.object = object_name(*object, t.text_of(*object, "object"), t.named("object"));
  } else if (!e.of_focus) {
    wrong(t.source(), t.name() + " lacks \"object\" (or on_focus = true)");
  }
  t.done();
  return e;
}

Event event_of(const toml::node& node, const std::string& name) {
  if (!node.is_table()) wrong(node.source(), name + " is a table { code = ..., object = ... }");
  Table t(*node.as_table(), name);
  return event_in(t);
}

// "A-Z0-9-": single characters and ranges; a "-" first or last stands for itself.
std::array<bool, 256> allowed_bytes(const toml::node& node, std::string_view utf8) {
  const std::string bytes = field_bytes(node.source(), utf8, "allowed");
  std::array<bool, 256> allowed{};
  // Traced for "A-Z0-9-", 7 bytes long: at 0 the range A to Z is set and i moves on to 3, there 0
  // to 9 is set and i moves on to 6; at 6 no two bytes follow, so the "-" is taken as itself.
  // Ranges run over Windows-1252 bytes, not Unicode order.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto from = static_cast<unsigned char>(bytes[i]);
    if (i + 2 < bytes.size() && bytes[i + 1] == '-') {
      const auto to = static_cast<unsigned char>(bytes[i + 2]);
      if (to < from) wrong(node.source(), "allowed: a range runs backwards");
      // The counter is wider than a byte on purpose: an unsigned char could not pass 255, and a
      // range ending there would loop for ever.
      for (unsigned c = from; c <= to; ++c) allowed[c] = true;
      i += 2;
    } else {
      allowed[from] = true;
    }
  }
  if (std::ranges::none_of(allowed, [](bool b) { return b; }))
    wrong(node.source(), "allowed names no character");
  return allowed;
}

// A word of its own for a script to press a key with: one word, which
// neither the controls' actions nor the generic ones take.
bool key_word(std::string_view word) {
  const auto of_a_word = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  };
  // A file's words are declared to scripts beside the control actions and the generic ones, so a
  // word that either has taken would be ambiguous there.
  return !word.empty() && std::ranges::all_of(word, of_a_word) && !control_action(word) &&
         !appscreen::generic_action(word);
}

int key_number(const toml::node& node, std::string_view text) {
  int number = 0;
  // The length is bounded first, so std::stoi gets one or two digits and cannot throw. Whatever
  // has another form leaves number at 0 and falls to the same range check as "F0" or "F13"; "F12"
  // gives 12.
  const bool digits =
      text.size() >= 2 && text.size() <= 3 && text[0] == 'F' &&
      std::all_of(text.begin() + 1, text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) number = std::stoi(std::string(text.substr(1)));
  if (number < 1 || number > 12) wrong(node.source(), quoted(text) + " is no key: F1 to F12");
  return number;
}

class Reader {
 public:
  // The Reader keeps references into the tree, so `root` must outlive it. The empty name makes
  // messages name top-level keys without a prefix.
  explicit Reader(const toml::table& root) : root_(root, "") {}

  // The order matters: the record comes before the controls, whose offsets are checked against its
  // size, and resolve_later() comes after them, once all names and keys are known. The set is
  // moved out at the end, so a Reader reads once.
  ScreenSet read() {
    read_window();
    read_record();
    const toml::array& controls = root_.array("control");
    for (std::size_t i = 0; i < controls.size(); ++i) read_control(controls[i], i);
    if (!message_)
      wrong(root_.get("control").source(), "the window has no control of kind \"message\"");
    if (set_.focus.empty())
      wrong(root_.get("control").source(), "the window has no entry or list to take the focus");
    resolve_later();
    root_.done();
    return std::move(set_);
  }

 private:
  void read_window() {
    Table w = root_.table("window");
    set_.title = w.text("title");
    set_.id = w.text("id");
    // find() tells whether the key is there and place_of() asks for it again; without title_at or
    // id_at the member keeps its default.
    if (w.find("title_at")) set_.title_at = place_of(w, "title_at");
    if (w.find("id_at")) set_.id_at = place_of(w, "id_at");
    set_.object = object_name(w.get("object"), w.text("object"), "window.object");
    set_.focus_marker = w.text_or("focus_marker");
    set_.focus_reversed = w.flag_or("focus_reversed", false);
    w.done();
  }

  // The program's own record, which begins with the head.
  void read_record() {
    Table r = root_.table("record");
    set_.record.name = r.text("name");
    set_.record.size = r.number("size");
    // SCRRUN treats the program's block as a ScreenHead before it has found the set, and ends the
    // dialogue through it, so a smaller record could not be served.
    if (set_.record.size < sizeof(outside::ScreenHead))
      wrong(r.get("size").source(), "record.size is " +
                                        std::to_string(sizeof(outside::ScreenHead)) +
                                        " or more: every record begins with the head");
    r.done();
  }

  void read_control(const toml::node& node, std::size_t i) {
    const std::string name = "control " + std::to_string(i + 1);
    if (!node.is_table()) wrong(node.source(), "each control is a [[control]] table");
    Table t(*node.as_table(), name);
    const std::string kind = t.text("kind");
    if (kind == "words" || kind == "rule" || kind == "heading" || kind == "hint") {
      add(Control::Kind::text, set_.texts, read_text(t, kind));
    } else if (kind == "entry") {
      add(Control::Kind::entry, set_.entries, read_entry(t));
      // Has to follow add(), which has just appended this control. The focus list thus holds
      // entries and lists in the order in which the file gives them.
      set_.focus.push_back(set_.controls.back());
    } else if (kind == "list") {
      add(Control::Kind::list, set_.lists, read_list(t));
      set_.focus.push_back(set_.controls.back());
    } else if (kind == "group") {
      add(Control::Kind::group, set_.groups, read_group(t));
    } else if (kind == "message") {
      read_message(t);
      // The message line has no vector of parts: its fields lie in the set itself, so the index 0
      // is a mere filler.
      set_.controls.push_back({Control::Kind::message, 0});
    } else if (kind == "key") {
      add(Control::Kind::key, set_.keys, read_key(t));
    } else {
      wrong(t.get("kind").source(), "unknown kind " + quoted(kind) + " of " + name +
                                        " (words, rule, heading, hint, entry, list, group, "
                                        "message or key)");
    }
    // One check for all kinds: each reader above asks for the keys of its kind, so a key that
    // belongs to another, such as "capitals" on a list, is reported as unknown here.
    t.done();
  }

  template <class Part>
  void add(Control::Kind kind, std::vector<Part>& parts, Part part) {
    // The size before the push is the index that the part gets. The part was read before this
    // runs, so inside read_list and read_key the size of their vector is likewise the index of the
    // part being read, which they note for resolve_later().
    set_.controls.push_back({kind, parts.size()});
    parts.push_back(std::move(part));
  }

  // A name that entries, lists and values share, each its own.
  std::string name_in(Table& t) { return unique(t.get("name"), t.text("name")); }
  // The object name the program is handed for a control.
  std::string object_in(Table& t) {
    return object_name(t.get("object"), t.text("object"), t.named("object"));
  }
  std::string unique(const toml::node& node, std::string name) {
    // insert() reports false for a name already in the set, so the test and the entry are one
    // step. An empty name is refused too; check_counts relies on that for "{.count}".
    if (name.empty() || !names_.insert(name).second)
      wrong(node.source(), quoted(name) + " names another part of the window already");
    return name;
  }

  Text read_text(Table& t, std::string_view kind) {
    Text x;
    // Falling through to words is enough, as read_control lets in just these four kinds and
    // read_group passes "heading".
    x.kind = kind == "rule"      ? Text::Kind::rule
             : kind == "heading" ? Text::Kind::heading
             : kind == "hint"    ? Text::Kind::hint
                                 : Text::Kind::words;
    x.at = place_of(t);
    // A rule has no text and is not asked for one, so a "text" key on it ends up as unknown.
    if (x.kind != Text::Kind::rule) x.text = t.text("text");
    if (x.kind == Text::Kind::rule || x.kind == Text::Kind::heading) {
      x.width = t.number("width");
      x.line = t.text_or("line", "─");
    }
    return x;
  }

  Entry read_entry(Table& t) {
    Entry e;
    e.name = name_in(t);
    e.label = t.text("label");
    e.at = place_of(t);
    e.value_column = t.number("value_column");
    e.object = object_in(t);
    // Offset and width stand in the control's own table, among its other keys, and read_control's
    // done() covers them.
    e.field = bytes_in(t, set_.record);
    e.allowed = allowed_bytes(t.get("allowed"), t.text("allowed"));
    e.capitals = t.flag_or("capitals", false);
    if (const toml::node* v = t.find("validation"))
      e.validation = event_of(*v, t.named("validation"));
    e.refused = t.text("refused");
    e.full = t.text("full");
    // Optional here, but resolve_later() insists on this notice and the next for an entry that a
    // key needs, where the validation must be present too.
    e.missing = t.text_or("missing");
    e.not_accepted = t.text_or("not_accepted");
    return e;
  }

  List read_list(Table& t) {
    List l;
    l.name = name_in(t);
    l.label = t.text("label");
    l.at = place_of(t);
    l.item_column = t.number("item_column");
    l.object = object_in(t);
    read_lines(t, l);
    l.count = bytes_table(t, "count", set_.record);
    l.chosen = bytes_table(t, "chosen", set_.record);
    for (const toml::node& e : t.array("on_choice"))
      l.on_choice.push_back(event_of(e, t.named("on_choice")));
    if (l.on_choice.empty())
      wrong(t.get("on_choice").source(), t.named("on_choice") + " names no event");
    l.choose_at_start = t.flag_or("choose_at_start", false);
    if (const toml::node* enter = t.find("enter")) {
      l.enter_key = key_number(*enter, t.text_of(*enter, "enter"));
      // The key may come further down in the file, so its number is checked later. The list is not
      // yet in set_.lists, whose size is therefore its index.
      enter_keys_.push_back({set_.lists.size(), enter});
    }
    return l;
  }

  void read_lines(Table& t, List& l) const {
    Table lines = t.table("lines");
    l.first_line = lines.number("offset");
    l.lines = lines.number("count");
    l.line_width = lines.number("width");
    l.item_width = lines.number("item");
    // The zero width has to be caught here, as inside() lets it pass.
    if (l.lines == 0 || l.line_width == 0 || l.item_width == 0 || l.item_width > l.line_width)
      wrong(lines.source(),
            lines.name() + ": count, width and item are 1 or more, and item at most width");
    // The lines follow one another without gaps: from offset 100, 10 lines of 40 bytes need a
    // record of at least 500.
    inside(lines.source(), set_.record, l.first_line, l.line_width, l.lines);
    lines.done();
  }

  Group read_group(Table& t) {
    Group g;
    // The heading is a table of its own inside the group, read like a heading control but without
    // "kind", and it needs its own done().
    if (std::optional<Table> heading = t.table_or("heading")) {
      g.heading = read_text(*heading, "heading");
      heading->done();
    }
    g.blank = t.text_or("blank");
    const toml::array& values = t.array("value");
    for (std::size_t i = 0; i < values.size(); ++i) {
      const toml::node& node = values[i];
      if (!node.is_table()) wrong(node.source(), "each value is a [[control.value]] table");
      Table v(*node.as_table(), t.name() + ", value " + std::to_string(i + 1));
      g.values.push_back(read_value(v));
      v.done();
    }
    return g;
  }

  Value read_value(Table& t) {
    // A detail takes its bytes, look and meanings from outside::details, so "offset", "width",
    // "shows" and "meanings" are not asked for on that path and are reported as unknown beside
    // "detail".
    if (const toml::node* detail = t.find("detail")) return detail_value(t, *detail);
    Value v;
    v.name = name_in(t);
    v.label = t.text("label");
    v.at = place_of(t);
    v.value_column = t.number("value_column");
    v.field = bytes_in(t, set_.record);
    const std::string shows = t.text_or("shows", "text");
    static const std::map<std::string, Value::Shows, std::less<>> kinds = {
        {"text", Value::Shows::text},
        {"code", Value::Shows::code},
        {"date", Value::Shows::date},
        {"coded", Value::Shows::coded}};
    const auto kind = kinds.find(shows);
    // The fallback "text" is among the kinds, so coming here means that the file wrote the key,
    // and get("shows") finds it.
    if (kind == kinds.end())
      wrong(t.get("shows").source(), "unknown way " + quoted(shows) + " that " + v.name +
                                         " shows (text, code, date or coded)");
    v.shows = kind->second;
    if (v.shows == Value::Shows::date && v.field.width != 8)
      wrong(t.get("width").source(), v.name + " shows a date, YYYYMMDD: its width is 8");
    if (const toml::node* m = t.find("meanings")) {
      if (v.shows != Value::Shows::coded)
        wrong(m->source(), "meanings belong to a value that shows a code with them");
      Table meanings = t.table_of(*m, "meanings");
      // The keys of this table are the codes themselves, unknown in advance. Reading each through
      // meanings.text() checks that its meaning is a text and marks it as asked, which lets done()
      // pass. Codes become Windows-1252 bytes; meanings stay in UTF-8.
      for (const auto& [code, meaning] : *m->as_table()) {
        const std::string key(code.str());
        v.meanings.push_back({field_bytes(code.source(), key, "a code"), meanings.text(key)});
      }
      meanings.done();
    } else if (v.shows == Value::Shows::coded) {
      wrong(t.source(), v.name + " shows a code with its meaning and lacks \"meanings\"");
    }
    if (t.find("beside")) v.beside = bytes_table(t, "beside", set_.record);
    return v;
  }

  // A detail of the serial number as outside::details tells it: its field
  // where SCREEN-DATA holds it (a window that shows details has that
  // record's layout up to them), how it shows and what its codes mean; the
  // file places it, and may give it a label of its own.
  Value detail_value(Table& t, const toml::node& node) {
    const std::string name = t.text_of(node, "detail");
    const auto* detail = std::ranges::find(outside::details, name, &outside::Detail::name);
    if (detail == std::end(outside::details))
      wrong(node.source(), quoted(name) + " is no detail of a serial number");
    Value v;
    v.name = unique(node, name);
    v.label = t.text_or("label", std::string(detail->label));
    v.at = place_of(t);
    v.value_column = t.number("value_column");
    v.field = detail_field(name);
    // The offset comes from SCREEN-DATA's layout, not from the file, so a record declared too
    // short for it shows up at this check.
    inside(node.source(), set_.record, v.field.offset, v.field.width);
    // Indexed by the number behind detail->look: 0 is date, 1 code, 2 text, 3 coded. The order
    // must follow that enumeration, and a look added there needs its place here.
    static constexpr Value::Shows looks[] = {Value::Shows::date, Value::Shows::code,
                                             Value::Shows::text, Value::Shows::coded};
    v.shows = looks[static_cast<std::size_t>(detail->look)];
    for (const outside::CodeMeaning& c : detail->codes)
      v.meanings.push_back({std::string(1, c.code), std::string(c.meaning)});
    return v;
  }

  // Where SCREEN-DATA holds the detail.
  static Bytes detail_field(std::string_view name) {
    static const outside::ScreenData data{};
    // The offset is measured on a sample record as the distance from its first byte to the
    // detail's bytes; the contents do not matter. A name that matches nothing would leave the
    // field at its default, which is why detail_value looks the name up first.
    const char* const start = app::bytes_of(data).data();
    Bytes field;
    outside::for_each_detail(data, [&](const outside::Detail& d, const auto& bytes) {
      if (d.name == name) field = {static_cast<std::size_t>(bytes.bytes - start), d.width};
    });
    return field;
  }

  void read_message(Table& t) {
    if (message_) wrong(t.source(), "the window has one message line, no more");
    message_ = true;
    set_.message_at = place_of(t);
    // For this kind "text" is a table of offset and width in the record, not a string as it is for
    // words or a key.
    set_.message = bytes_table(t, "text", set_.record);
    set_.status = bytes_table(t, "status", set_.record);
  }

  Key read_key(Table& t) {
    Key k;
    const toml::node& number = t.get("key");
    k.number = key_number(number, t.text("key"));
    // The key joins set_.keys after this method returns, so the search here, and those for the
    // script word and for Esc below, compare it with the earlier keys and not with itself.
    if (key_numbered(set_, k.number))
      wrong(number.source(), "F" + std::to_string(k.number) + " is given twice");
    k.words = t.text("words");
    if (t.find("at")) k.at = place_of(t);
    k.script = t.text("script");
    if (!key_word(k.script))
      wrong(t.get("script").source(),
            quoted(k.script) +
                " is no script's word for a key: one word of small letters, digits and \"-\" "
                "that no action every script or window knows has taken");
    if (std::ranges::any_of(set_.keys, [&](const Key& o) { return o.script == k.script; }))
      wrong(t.get("script").source(), quoted(k.script) + " presses another key already");
    if (const toml::node* e = t.find("event")) k.event = event_of(*e, t.named("event"));
    // A key either hands an event over or ends the dialogue: both together are refused, and so is
    // neither. ending_ lets one key end it and tells resolve_later() that there was one.
    if (const toml::node* ends = t.find("ends")) {
      if (t.text_of(*ends, "ends") != outside::end_of_dialogue)
        wrong(ends->source(),
              "a key ends the dialogue with the end flag " + quoted(outside::end_of_dialogue));
      if (k.event) wrong(ends->source(), "a key that ends the dialogue hands no event over");
      if (ending_) wrong(ends->source(), "one key, no more, ends the dialogue");
      ending_ = true;
      k.ends = true;
    } else if (!k.event) {
      wrong(t.source(), "F" + std::to_string(k.number) + " lacks \"event\" (or \"ends\")");
    }
    // The node is kept along with the key's index, so that a name which proves wrong later is
    // still reported where the file wrote it.
    if (const toml::node* needs = t.find("needs")) needs_.push_back({set_.keys.size(), needs});
    if (const toml::node* said = t.find("said")) said_.push_back({set_.keys.size(), said});
    k.said = t.text_or("said");
    k.escape = t.flag_or("escape", false);
    if (k.escape && escape_key(set_))
      wrong(t.get("escape").source(), "Esc presses one key, no more");
    return k;
  }

  // What refers to a part that may come later in the file.
  void resolve_later() {
    if (!ending_) wrong(root_.get("control").source(), "no key ends the dialogue (ends = \"F\")");
    for (const auto& [key, node] : needs_) {
      // The type of "needs" is checked here for the first time. Going through root_, whose name is
      // empty, the message calls it plain "needs".
      const std::string name = root_.text_of(*node, "needs");
      const auto e = std::ranges::find(set_.entries, name, &Entry::name);
      if (e == set_.entries.end() || !e->validation)
        wrong(node->source(), quoted(name) + " names no entry with a validation");
      if (e->missing.empty() || e->not_accepted.empty())
        wrong(node->source(), "a key needs " + quoted(name) +
                                  ", which lacks the notices \"missing\" and \"not_accepted\"");
      // From here on the key refers to the entry by its index, so the order of set_.entries must
      // not change any more.
      set_.keys[key].needs = static_cast<std::size_t>(e - set_.entries.begin());
    }
    for (const auto& [list, node] : enter_keys_)
      if (!key_numbered(set_, set_.lists[list].enter_key))
        wrong(node->source(),
              "F" + std::to_string(set_.lists[list].enter_key) + " is no key of the window");
    for (const auto& [key, node] : said_) check_counts(*node, set_.keys[key].said);
  }

  // Each {NAME.count} of a text names a list.
  void check_counts(const toml::node& node, std::string_view text) const {
    constexpr std::string_view count = ".count}";
    // Every "{" has to open a placeholder, so a text cannot hold one as a plain character. Without
    // a closing "}" the placeholder runs to the end of the text and fails the test for ".count}".
    for (auto at = text.find('{'); at != std::string_view::npos; at = text.find('{', at + 1)) {
      const auto end = text.find('}', at);
      const std::string_view placeholder =
          text.substr(at, end == std::string_view::npos ? end : end - at + 1);
      // For "{hits.count}", 12 characters, the name starts at 1 and has 12 - 7 - 1 = 4, "hits".
      // The suffix test comes first, as it guarantees the 8 characters that keep this subtraction
      // from wrapping.
      const bool names_list =
          placeholder.ends_with(count) &&
          std::ranges::find(set_.lists,
                            placeholder.substr(1, placeholder.size() - count.size() - 1),
                            &List::name) != set_.lists.end();
      if (!names_list)
        wrong(node.source(), quoted(placeholder) + " is no {LIST.count} of a list of the window");
    }
  }

  Table root_;
  ScreenSet set_;
  bool message_ = false;
  bool ending_ = false;
  std::set<std::string> names_;
  // Pairs of an index and the node that names the other part: the index is into set_.keys for
  // needs_ and said_, into set_.lists for enter_keys_. Indexes stay right while those vectors
  // grow, where pointers to their elements would not.
  std::vector<std::pair<std::size_t, const toml::node*>> needs_, said_, enter_keys_;
};

std::string at(const std::string& path, const toml::source_position& p) {
  return path + ":" + std::to_string(p.line) + ":" + std::to_string(p.column) + ": ";
}

}  // namespace

app::Result<ScreenSet> parse_toml(std::string_view text, const std::string& path) {
  try {
    // The tree is a local that outlives the Reader, whose tables and kept nodes point into it.
    const toml::table root = toml::parse(text, path);
    return Reader(root).read();
  } catch (const toml::parse_error& e) {
    // Text that is not TOML at all comes here, and a well-formed file with wrong contents comes to
    // the handler below; both give the caller the same form of message. Other exceptions pass
    // through.
    return app::Failure{at(path, e.source().begin) + std::string(e.description())};
  } catch (const Wrong& w) {
    return app::Failure{at(path, w.at) + w.what};
  }
}

}  // namespace scrrun
