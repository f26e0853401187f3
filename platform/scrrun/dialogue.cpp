/*
 * Turns keys, clicks and script actions into events for a program that shares a data block with
 * the window, and takes up what the program answers. Input only queues steps; running them edits
 * the block's fields until one step writes an event into its head and returns true, and the steps
 * after it wait for the program's return. Taking up the block then reads the status, the message
 * and the fields, and may hand over a further event before any more steps run. Each handing over
 * records the fields, so that the next taking up can tell what the program changed.
 */
#include "platform/scrrun/dialogue.h"

#include <algorithm>
#include <cstdio>

#include "modcall/cp1252.h"
#include "platform/scrrun/encoding.h"

namespace scrrun {
namespace {

using Name = appscreen::Key::Name;
using InputKind = appscreen::Input::Kind;

constexpr char32_t clear_field = 0x15;  // Ctrl-U

// Trailing spaces are padding, so a field of spaces alone has length 0 and counts as empty.
std::size_t text_length(std::string_view field) {
  return app::without_trailing_spaces(field).size();
}

// True for an empty view as well, as there is no digit that differs.
bool zeros(std::string_view digits) {
  return std::ranges::all_of(digits, [](char c) { return c == '0'; });
}

appscreen::Key function_key(int number) { return {Name::function, 0, number}; }

// An item as the list's choice holds it: cut or filled with spaces to its width.
std::string as_chosen(std::string_view item, const List& list) {
  // With a width of 5, "Madrid" gives "Madri" and "Rome" gives "Rome" and one space.
  std::string chosen(item.substr(0, list.chosen.width));
  chosen.resize(list.chosen.width, ' ');
  return chosen;
}

}  // namespace

std::string_view field_of(DataView data, Bytes field) {
  return data.bytes().substr(field.offset, field.width);
}

// "007" gives 7, and a byte that is no digit, a space included, makes the whole count 0. The cap
// at the list's lines keeps loops over the items inside the list: "012" with 10 lines gives 10.
std::size_t item_count(DataView data, const List& list) {
  std::size_t count = 0;
  for (const char c : field_of(data, list.count)) {
    if (c < '0' || c > '9') return 0;
    count = count * 10 + static_cast<std::size_t>(c - '0');
  }
  return std::min(count, list.lines);
}

// With first_line 100 and line_width 40, item 2 starts at byte 180. The index is not checked here;
// callers keep it below item_count.
std::string_view item_text(DataView data, const List& list, std::size_t index) {
  return data.bytes().substr(list.first_line + index * list.line_width, list.item_width);
}

// Only a pointer to the set is kept, so the set must outlive the dialogue. The three vectors run
// parallel to the set's lists and entries, under the same indexes.
Dialogue::Dialogue(const ScreenSet& set)
    : set_(&set),
      highlights_(set.lists.size()),
      entries_(set.entries.size()),
      lists_(set.lists.size()) {}

// True means that an event already stands in the block, which goes back to the program at once;
// false means that the window can go on with input.
bool Dialogue::take_up(DataBlock data) {
  const bool starting = !running_;
  if (starting) start(data);
  // Kept aside because the handing over further down sets validating_ anew, while the message
  // still has to go to the entry that was validated.
  const std::size_t validated = validating_;
  if (validated != none) {
    entries_[validated].accepted = zeros(field_of(data, set_->status));
    validating_ = none;
  }
  if (!zeros(field_of(data, set_->status))) {
    message_ = visible(app::without_trailing_spaces(field_of(data, set_->message)));
    message_on_ = validated;
    // Put back to zeros, so that a program which leaves the status alone next time is not taken to
    // have failed again.
    std::fill_n(data.at(set_->status), set_->status.width, '0');
    pending_.clear();
    // Only the key that was to follow the choice goes; other queued steps stay.
    std::erase_if(steps_, [](const Step& s) { return s.kind == Step::Kind::key_after_choice; });
  } else if (!to_say_.empty()) {
    // Filled in now rather than at the handing over, so that a count is the one the program has
    // just returned.
    message_ = said(data, to_say_);
    message_on_ = none;
  }
  to_say_.clear();
  for (std::size_t e = 0; e < set_->entries.size(); ++e) {
    const Entry& entry = set_->entries[e];
    // The program itself changed a field that has a validation, so the new value is validated
    // before anything else. On a first call start has just recorded the fields, so nothing
    // differs.
    if (entry.validation && field_of(data, entry.field) != entries_[e].at_return) {
      enter(data, e);
      hand_over(data, *entry.validation);
      return true;
    }
  }
  for (std::size_t l = 0; l < set_->lists.size(); ++l) {
    // A list that has shrunk below its highlight starts again at the top: highlight 4 with 3 items
    // left goes to 0.
    if (highlights_[l] >= item_count(data, set_->lists[l])) highlights_[l] = 0;
    // A choice that the program made moves the highlight to it.
    if (field_of(data, set_->lists[l].chosen) != lists_[l].chosen_at_return)
      highlight_chosen(data, l);
  }
  // A list that chooses at the start has its highlighted item chosen from
  // the first frame on.
  for (std::size_t l = 0; starting && l < set_->lists.size(); ++l) {
    const List& list = set_->lists[l];
    // A choice the program already made is kept, and an empty list is passed over without the beep
    // that choose would give.
    if (list.choose_at_start && text_length(field_of(data, list.chosen)) == 0 &&
        item_count(data, list) > 0)
      return choose(data, l);
  }
  if (pending_.empty()) return false;
  // One event goes out for each return of the program, in the order queued.
  const Pending next = pending_.front();
  pending_.pop_front();
  hand_over(data, next.event);
  // Set after hand_over, which clears it.
  to_say_ = next.said;
  return true;
}

void Dialogue::start(DataView data) {
  running_ = true;
  focus_ = 0;
  for (std::size_t e = 0; e < set_->entries.size(); ++e) {
    const std::string_view value = field_of(data, set_->entries[e].field);
    // The remembered values start equal to the field, so neither the program nor the user counts
    // as having changed it yet. An empty field starts as not accepted.
    entries_[e] = {std::string(value), std::string(value), text_length(value) > 0};
  }
  // A value the program opens the set on has passed its validation.
  if (focused().kind == Control::Kind::entry) enter(data, focused().index);
  validating_ = none;
  for (std::size_t l = 0; l < set_->lists.size(); ++l) {
    highlights_[l] = 0;
    highlight_chosen(data, l);
  }
  pending_.clear();
  // Input queued before the first take_up, or left from a dialogue that ended, is dropped here.
  steps_.clear();
  message_.clear();
}

// The highlight goes to the item that the list's choice holds, when one does.
void Dialogue::highlight_chosen(DataView data, std::size_t l) {
  const List& list = set_->lists[l];
  // Recorded so that take_up sees a difference only when the choice changes again.
  lists_[l].chosen_at_return = field_of(data, list.chosen);
  // Items are cut or filled as a choice is before they are compared, since the two widths may
  // differ. When nothing matches, the highlight stays where it was.
  for (std::size_t i = 0; i < item_count(data, list); ++i)
    if (field_of(data, list.chosen) == as_chosen(item_text(data, list, i), list))
      highlights_[l] = i;
}

void Dialogue::take(const appscreen::Input& input) {
  // A message stays until the next input; a resize only redraws the window and does not count as
  // one.
  if (input.kind != InputKind::key || input.key.name != Name::resize) message_.clear();
  switch (input.kind) {
    case InputKind::key:
      return steps_.push_back({Step::Kind::key, input.key});
    case InputKind::action:
      // The words for controls are tried first, so a key of the set spelled like one of them is
      // not reached by that word.
      if (const auto action = control_action(input.action)) return take(*action, input);
      for (const Key& k : set_->keys)
        if (k.script == input.action)
          return steps_.push_back({Step::Kind::key, function_key(k.number)});
      break;
    case InputKind::end:
      // Ending goes through the set's own key, so on_function closes the dialogue as it does for a
      // key pressed by hand.
      return steps_.push_back({Step::Kind::key, function_key(ending_key(*set_).number)});
    case InputKind::back:
      // A script leaves a window as it leaves a page, where Esc leaves it.
      if (const Key* k = escape_key(*set_))
        return steps_.push_back({Step::Kind::key, function_key(k->number)});
      break;
    case InputKind::ok:
    case InputKind::pick:
      break;
  }
  // An answer for another screen, or an action of another form: the script has
  // lost its way.
  appscreen::refuse(input, "an action on the window \"" + set_->object + "\"");
}

void Dialogue::take(ControlAction action, const appscreen::Input& input) {
  switch (action) {
    case ControlAction::type: {
      if (set_->entries.empty()) break;
      // The entry is settled from the focus as it is now, not as steps still in the queue will
      // leave it.
      const std::size_t entry = focused_entry() == none ? 0 : focused_entry();
      steps_.push_back({Step::Kind::focus, {}, focus_index(Control::Kind::entry, entry)});
      steps_.push_back({Step::Kind::clear, {}, entry});
      // Each character becomes a key step of its own, so typed text from a script meets the same
      // checks as typing by hand.
      for (const char32_t c : cp1252::decode_utf8(input.text))
        steps_.push_back({Step::Kind::key, {Name::character, c}});
      return;
    }
    case ControlAction::leave:
      return steps_.push_back({Step::Kind::key, {Name::tab}});
    case ControlAction::choose: {
      if (set_->lists.empty()) break;
      const std::size_t list = focused().kind == Control::Kind::list ? focused().index : 0;
      steps_.push_back({Step::Kind::focus, {}, focus_index(Control::Kind::list, list)});
      // The number is checked only when the step runs, as the count is in the data block; the
      // input goes along so that a refusal can name it.
      return steps_.push_back({Step::Kind::select, {}, input.number, input});
    }
  }
  appscreen::refuse(input, "an action on the window \"" + set_->object + "\"");
}

bool Dialogue::run(DataBlock data) {
  while (!steps_.empty()) {
    const Step step = steps_.front();
    // Taken off before it is applied, because a click or Enter on a list puts new steps at the
    // front of the queue.
    steps_.pop_front();
    if (apply(data, step)) return true;
  }
  return false;
}

// True when the step handed an event over, which stops run until the program has come back.
bool Dialogue::apply(DataBlock data, const Step& step) {
  switch (step.kind) {
    case Step::Kind::focus:
      return focus_on(data, step.number);
    case Step::Kind::clear:
      std::fill_n(data.at(set_->entries[step.number].field), set_->entries[step.number].field.width,
                  ' ');
      cursor_ = 0;
      return false;
    case Step::Kind::select: {
      // A focus step goes before this one; if the focus is not on a list even so, the choice is
      // dropped.
      if (focused().kind != Control::Kind::list) return false;
      const std::size_t list = focused().index, count = item_count(data, set_->lists[list]);
      // With 3 items, 1 to 3 are taken, and 0 and 4 refused.
      if (step.number >= 1 && step.number <= count) {
        highlights_[list] = step.number - 1;
        return choose(data, list);
      }
      appscreen::refuse(step.from, "\"choose 1\" to \"choose " + std::to_string(count) + "\"");
      return false;
    }
    case Step::Kind::place_cursor:
      if (focused().kind == Control::Kind::entry)
        cursor_ = std::min(step.number,
                           text_length(field_of(data, set_->entries[focused().index].field)));
      return false;
    case Step::Kind::key_after_choice:
      return on_function(data, static_cast<int>(step.number));
    case Step::Kind::key:
      if (step.key.name == Name::function) return on_function(data, step.key.number);
      // Without such a key in the set, Esc goes on to the control, which ignores it.
      if (step.key.name == Name::escape && escape_key(*set_))
        return on_function(data, escape_key(*set_)->number);
      if (step.key.name == Name::point) {
        on_point(step.key);
        return false;
      }
      if (focused().kind == Control::Kind::entry)
        return on_entry(data, set_->entries[focused().index], step.key);
      return on_list(data, focused().index, step.key);
  }
  return false;
}

// Only moving out of the entry can return true; editing stays inside the window.
bool Dialogue::on_entry(DataBlock data, const Entry& entry, const appscreen::Key& key) {
  const std::size_t e = focused().index;
  const std::size_t length = text_length(field_of(data, entry.field));
  switch (key.name) {
    case Name::character:
      if (key.ch == clear_field)
        apply(data, {Step::Kind::clear, {}, e});
      else
        type(data, e, key.ch);
      return false;
    case Name::backspace:
      // The cursor steps back first: at 3, byte 2 is removed and the cursor stays at 2.
      if (cursor_ > 0) erase(data, e, --cursor_);
      return false;
    case Name::del:
      if (cursor_ < length) erase(data, e, cursor_);
      return false;
    case Name::left:
      if (cursor_ > 0) --cursor_;
      return false;
    case Name::right:
      if (cursor_ < length) ++cursor_;
      return false;
    case Name::home:
      cursor_ = 0;
      return false;
    case Name::end:
      cursor_ = length;
      return false;
    case Name::back_tab:
      // Adding the size first keeps the unsigned sum from wrapping below zero: from 0 of 3
      // controls, (0 + 3 - 1) % 3 gives 2.
      return leave(data, (focus_ + set_->focus.size() - 1) % set_->focus.size());
    case Name::tab:
    case Name::enter:
    case Name::down:
      return leave(data, (focus_ + 1) % set_->focus.size());
    default:
      return false;
  }
}

bool Dialogue::on_list(DataBlock data, std::size_t l, const appscreen::Key& key) {
  const List& list = set_->lists[l];
  const std::size_t count = item_count(data, list);
  const std::size_t highlight = highlights_[l];
  switch (key.name) {
    case Name::up:
      return highlight > 0 && move_to(data, l, highlight - 1);
    case Name::down:
      // Past the last item move_to does nothing, so no check is needed here.
      return move_to(data, l, highlight + 1);
    case Name::home:
    case Name::page_up:
      return move_to(data, l, 0);
    case Name::end:
    case Name::page_down:
      // The check on count keeps an empty list from asking for index 0 - 1.
      return count > 0 && move_to(data, l, count - 1);
    case Name::enter:
      // Chooses, and presses the list's key once the choice is through.
      if (list.enter_key != 0)
        steps_.push_front(
            {Step::Kind::key_after_choice, {}, static_cast<std::size_t>(list.enter_key)});
      return choose(data, l);
    case Name::tab:
      return leave(data, (focus_ + 1) % set_->focus.size());
    case Name::back_tab:
      return leave(data, (focus_ + set_->focus.size() - 1) % set_->focus.size());
    case Name::character:
      // The item's number chooses it.
      if (key.ch >= U'1' && key.ch <= U'9' && key.ch - U'1' < count) {
        // "3" gives index 2. Unlike move_to, this hands the choice over even when the item has the
        // highlight already.
        highlights_[l] = key.ch - U'1';
        return choose(data, l);
      }
      appscreen::beep();
      return false;
    default:
      return false;
  }
}

bool Dialogue::on_function(DataBlock data, int number) {
  const Key* key = key_numbered(*set_, number);
  if (key == nullptr) {
    appscreen::beep();
    return false;
  }
  if (key->ends) {
    // The next take_up then starts the dialogue afresh. This comes before the test of needs, so
    // ending never waits for a validation.
    running_ = false;
    hand_over(data, {outside::event::none, set_->object}, true);
    return true;
  }
  if (key->needs) return after_validation(data, *key);
  hand_over(data, *key);
  return true;
}

// A click: on an entry (0) it gets the focus with the cursor where the
// click fell (`ch` columns into the field), on an item (from 1) chooses it,
// as a script's "choose" does.
// A click names the control by its place among the set's: on an entry it
// takes the focus with the cursor where it fell, on a list's item it
// chooses that item.
void Dialogue::on_point(const appscreen::Key& key) {
  // A place beyond the set's controls is ignored.
  if (key.control >= set_->controls.size()) return;
  const Control& clicked = set_->controls[key.control];
  if (clicked.kind == Control::Kind::entry) {
    // Pushed in reverse, so the focus step runs first. Entering puts the cursor at the end of the
    // text, so the click's column has to be applied after that.
    steps_.push_front({Step::Kind::place_cursor, {}, key.ch});
    return steps_.push_front({Step::Kind::focus, {}, focus_index(clicked.kind, clicked.index)});
  }
  if (clicked.kind != Control::Kind::list || key.number <= 0) return;
  steps_.push_front({Step::Kind::select, {}, static_cast<std::size_t>(key.number)});
  steps_.push_front({Step::Kind::focus, {}, focus_index(clicked.kind, clicked.index)});
}

// The focus goes to a control: into an entry at once, to a list by leaving
// the entry that has it, which may hand its value over to be validated.
bool Dialogue::focus_on(DataBlock data, std::size_t control) {
  // Entering the same entry again would take an edited value for the original one, and the change
  // would no longer be seen.
  if (control == focus_) return false;
  if (set_->focus[control].kind == Control::Kind::list && focused().kind == Control::Kind::entry)
    return leave(data, control);
  focus_ = control;
  if (focused().kind == Control::Kind::entry) enter(data, focused().index);
  return false;
}

// An entry left changed hands its value over to be validated.
bool Dialogue::leave(DataBlock data, std::size_t to) {
  const std::size_t e = focused_entry();
  // The focus moves before the program has judged the value, and an event of the focus then names
  // the new control.
  focus_ = to;
  if (focused().kind == Control::Kind::entry) enter(data, focused().index);
  if (e == none) return false;
  const Entry& entry = set_->entries[e];
  const std::string_view value = field_of(data, entry.field);
  if (!entry.validation || value == entries_[e].on_entry) return false;
  // The value now counts as handed over, so it is not sent again unless it changes.
  entries_[e].on_entry = value;
  hand_over(data, *entry.validation);
  return true;
}

void Dialogue::enter(DataView data, std::size_t entry) {
  const std::string_view value = field_of(data, set_->entries[entry].field);
  // The mark that leave and after_validation compare with to see an edit.
  entries_[entry].on_entry = value;
  cursor_ = text_length(value);
}

// A key that needs an entry's value goes ahead only with a value that the
// entry's validation accepted. From the entry itself a changed value is
// validated first, and the key's event waits for that to bring no message.
bool Dialogue::after_validation(DataBlock data, const Key& key) {
  const std::size_t e = *key.needs;
  const Entry& entry = set_->entries[e];
  const std::string_view value = field_of(data, entry.field);
  if (text_length(value) == 0) {
    refuse_key(data, e, entry.missing);
    return false;
  }
  // The key's event replaces whatever was pending, and take_up hands it over once the status comes
  // back as zeros. If the status is not zeros, take_up drops it; pressing the key again on the
  // same value then finds it unchanged and ends at the refusal below.
  if (focused_entry() == e && value != entries_[e].on_entry) {
    entries_[e].on_entry = value;
    pending_ = {{*key.event, key.said}};
    hand_over(data, *entry.validation);
    return true;
  }
  if (!entries_[e].accepted) {
    refuse_key(data, e, entry.not_accepted);
    return false;
  }
  hand_over(data, key);
  return true;
}

// Said on the message line, and the entry gets the focus to be put right.
void Dialogue::refuse_key(DataView data, std::size_t entry, std::string text) {
  const std::size_t control = focus_index(Control::Kind::entry, entry);
  // Entering only on a real move leaves the cursor in place when the entry already has the focus.
  if (focus_ != control) {
    focus_ = control;
    enter(data, entry);
  }
  notice(entry, std::move(text));
}

// Moving the highlight chooses the item it lands on.
bool Dialogue::move_to(DataBlock data, std::size_t list, std::size_t index) {
  // With 3 items and the highlight on the last, Down asks for index 3 and nothing is handed over.
  if (index == highlights_[list] || index >= item_count(data, set_->lists[list])) return false;
  highlights_[list] = index;
  return choose(data, list);
}

// The item goes to the program, and the list's other events follow.
bool Dialogue::choose(DataBlock data, std::size_t l) {
  const List& list = set_->lists[l];
  if (highlights_[l] >= item_count(data, list)) {
    appscreen::beep();
    return false;
  }
  const std::string chosen = as_chosen(item_text(data, list, highlights_[l]), list);
  std::ranges::copy(chosen, data.at(list.chosen));
  // Events still waiting from an earlier choice no longer apply. Of three events on a choice, the
  // first goes out now and two wait here for take_up, so on_choice must hold at least one.
  pending_.clear();
  for (auto e = list.on_choice.begin() + 1; e != list.on_choice.end(); ++e)
    pending_.push_back({*e, {}});
  hand_over(data, list.on_choice.front());
  return true;
}

// Letters go in as capitals where the entry wants them; anything it does not
// take is refused as it is typed.
void Dialogue::type(DataBlock data, std::size_t e, char32_t c) {
  const Entry& entry = set_->entries[e];
  char* bytes = data.at(entry.field);
  const std::size_t width = entry.field.width;
  // The difference wraps in unsigned arithmetic and the sum wraps back: U+0062 becomes U+0042.
  // Letters outside a to z stay as they are.
  if (entry.capitals && c >= U'a' && c <= U'z') c += U'A' - U'a';
  const auto byte = typed(c);
  // Refused when the character has no byte or the entry does not take that byte. The cast keeps
  // bytes above 0x7F from giving a negative index.
  if (!byte || !entry.allowed[static_cast<unsigned char>(*byte)]) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    std::string text = entry.refused;
    if (const auto at = text.find("{char}"); at != std::string::npos) text.replace(at, 6, code);
    return notice(e, std::move(text));
  }
  // Full means that the last byte is in use, as inserting would push it out: with a width of 5,
  // "Paris" is full and "Rome" is not.
  if (cursor_ >= width || bytes[width - 1] != ' ') return notice(e, entry.full);
  // Moves from the right end, so that no byte is overwritten before it is copied: an "o" at cursor
  // 1 turns "Rme" into "Rome".
  for (std::size_t i = width - 1; i > cursor_; --i) bytes[i] = bytes[i - 1];
  bytes[cursor_++] = *byte;
}

void Dialogue::erase(DataBlock data, std::size_t e, std::size_t at) {
  char* bytes = data.at(set_->entries[e].field);
  const std::size_t width = set_->entries[e].field.width;
  // The bytes after the gap close up to the left and a space fills the end, so the field keeps its
  // width.
  for (std::size_t i = at; i + 1 < width; ++i) bytes[i] = bytes[i + 1];
  bytes[width - 1] = ' ';
}

void Dialogue::notice(std::size_t entry, std::string text) {
  message_ = std::move(text);
  message_on_ = entry;
  appscreen::beep();
}

void Dialogue::hand_over(DataBlock data, const Key& key) {
  hand_over(data, *key.event);
  to_say_ = key.said;
}

void Dialogue::hand_over(DataBlock data, const Event& event, bool ends) {
  const std::string_view object = event.of_focus ? (focused().kind == Control::Kind::entry
                                                        ? set_->entries[focused().index].object
                                                        : set_->lists[focused().index].object)
                                                 : event.object;
  outside::ScreenHead& head = data.head();
  head.event_code.bytes[0] = event.code;
  head.object_name.set(object);
  head.end_flag.set(ends ? outside::end_of_dialogue : outside::dialogue_goes_on);
  validating_ = none;
  // Recorded after the window's own writes, so that a choice just made here is not taken for one
  // the program made.
  for (std::size_t l = 0; l < set_->lists.size(); ++l)
    lists_[l].chosen_at_return = field_of(data, set_->lists[l].chosen);
  for (std::size_t e = 0; e < set_->entries.size(); ++e) {
    entries_[e].at_return = field_of(data, set_->entries[e].field);
    const auto& validation = set_->entries[e].validation;
    // An event counts as a validation by its code and object, whichever way it was raised; take_up
    // then credits the answer to that entry.
    if (validation && validation->code == event.code && validation->object == object)
      validating_ = e;
  }
  to_say_.clear();
}

std::size_t Dialogue::focused_entry() const {
  return focused().kind == Control::Kind::entry ? focused().index : none;
}

std::size_t Dialogue::focus_index(Control::Kind kind, std::size_t index) const {
  for (std::size_t i = 0; i < set_->focus.size(); ++i)
    if (set_->focus[i].kind == kind && set_->focus[i].index == index) return i;
  // A control that is not in the focus order falls back to the first one.
  return 0;
}

// A key's text with each {LIST.count} filled in.
std::string Dialogue::said(DataView data, std::string_view text) const {
  std::string out(text);
  for (std::size_t l = 0; l < set_->lists.size(); ++l) {
    const std::string placeholder = "{" + set_->lists[l].name + ".count}";
    // Looks again after each replacement, as a placeholder may occur more than once; the digits
    // put in cannot form a new one.
    for (auto at = out.find(placeholder); at != std::string::npos; at = out.find(placeholder))
      out.replace(at, placeholder.size(), std::to_string(item_count(data, set_->lists[l])));
  }
  return out;
}

}  // namespace scrrun
