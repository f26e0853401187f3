// The dialogue of a screen set's window, as its file declares it: what the
// window keeps between the program's calls, what the user's keys and a
// script's actions do to the program's data block, and which event each
// hands to the program. It draws nothing; the window's look is window.h's.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "modcall/appscreen/screen.h"
#include "modcall/outside/screen_control.h"
#include "modcall/outside/screen_data.h"
#include "modcall/outside/screen_head.h"
#include "platform/scrrun/actions.h"
#include "platform/scrrun/screen_set.h"

namespace scrrun {

using outside::ScreenControl;
// The front-end's record, as the tests and the benchmark hand it over.
using outside::ScreenData;

// The program's data block: its own record, as many bytes as the set's file
// declares, which begins with the head whose event, object and end flag the
// dialogue writes; every other byte it reaches through the set's offsets,
// which the loader has checked to lie inside the block.
class DataBlock {
 public:
  DataBlock(char* bytes, std::size_t size) noexcept : bytes_(bytes), size_(size) {}
  // A record is its block, as large as it is.
  template <outside::ScreenRecord R>
  DataBlock(R& record) noexcept : DataBlock(reinterpret_cast<char*>(&record), sizeof(R)) {}

  [[nodiscard]] outside::ScreenHead& head() const noexcept {
    return *reinterpret_cast<outside::ScreenHead*>(bytes_);
  }
  [[nodiscard]] std::string_view bytes() const noexcept { return {bytes_, size_}; }
  [[nodiscard]] char* at(Bytes field) const noexcept { return bytes_ + field.offset; }

 private:
  char* bytes_;
  std::size_t size_;
};

// The same block, only read.
class DataView {
 public:
  DataView(DataBlock block) noexcept : bytes_(block.bytes()) {}
  template <outside::ScreenRecord R>
  DataView(const R& record) noexcept : bytes_(app::bytes_of(record)) {}
  // A copy of a block, as kept to tell what changed since.
  explicit DataView(std::string_view bytes) noexcept : bytes_(bytes) {}

  [[nodiscard]] std::string_view bytes() const noexcept { return bytes_; }

 private:
  std::string_view bytes_;
};

// The bytes of the data block that a field of the set is bound to.
[[nodiscard]] std::string_view field_of(DataView data, Bytes field);
// How many items a list offers: its count, 0 unless that holds digits, and
// never more than its lines.
[[nodiscard]] std::size_t item_count(DataView data, const List& list);
// The text of item `index` (from 0), all of its bytes.
[[nodiscard]] std::string_view item_text(DataView data, const List& list, std::size_t index);

class Dialogue {
 public:
  explicit Dialogue(const ScreenSet& set);

  // SCRRUN is called again. Takes up the set, starting it when it is not
  // running (a list that chooses at the start then chooses its highlighted
  // item, unless the program holds a choice already); an "S" for the
  // running set continues it. A message for a status is shown from here on
  // and the status goes back to zeros. True when an event is handed over at
  // once: the next of those waiting behind a validation or a choice, or the
  // validation of a value that the program changed.
  bool take_up(DataBlock data);
  // The program has ended the dialogue: the next take_up starts the set.
  void stop() { running_ = false; }
  // What the user did next, taken as steps to run.
  void take(const appscreen::Input& input);
  // Runs the steps taken until one hands an event over to the program
  // (true, with the event in the block's head) or none is left (false).
  bool run(DataBlock data);

  [[nodiscard]] const ScreenSet& set() const { return *set_; }
  // The control that has the focus.
  [[nodiscard]] const Control& focused() const { return set_->focus[focus_]; }
  // In the entry that has the focus.
  [[nodiscard]] std::size_t cursor() const { return cursor_; }
  [[nodiscard]] std::size_t highlight(std::size_t list) const { return highlights_[list]; }
  // The message line: the program's message or the window's own notice.
  [[nodiscard]] const std::string& message() const { return message_; }
  // Whether that message speaks of the entry: a key it refused, or a value
  // that its validation or a key that needs it did not take.
  [[nodiscard]] bool in_error(std::size_t entry) const {
    return !message_.empty() && message_on_ == entry;
  }

 private:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  struct Step {
    enum class Kind {
      key,
      focus,             // `number`: the control, as set().focus counts them
      clear,             // `number`: the entry
      select,            // `number`: the item, from 1, of the list that has the focus
      place_cursor,      // `number`: where in the entry that has the focus
      key_after_choice,  // `number`: the key, once the choice came back without a message
    } kind;
    appscreen::Key key{};
    std::size_t number = 0;
    appscreen::Input from{};  // select: the script's action, refused when out of range
  };
  // What the window keeps of an entry.
  struct EntryState {
    std::string on_entry;   // when it got the focus
    std::string at_return;  // when the program last got an event
    bool accepted = false;  // its last validation brought no message
  };
  // What the window keeps of a list: its choice when the program last got
  // an event.
  struct ListState {
    std::string chosen_at_return;
  };

  void take(ControlAction action, const appscreen::Input& input);
  void start(DataView data);
  void highlight_chosen(DataView data, std::size_t list);
  void hand_over(DataBlock data, const Event& event, bool ends = false);
  void hand_over(DataBlock data, const Key& key);
  bool on_entry(DataBlock data, const Entry& entry, const appscreen::Key& key);
  bool on_list(DataBlock data, std::size_t list, const appscreen::Key& key);
  bool on_function(DataBlock data, int number);
  void on_point(const appscreen::Key& key);
  bool apply(DataBlock data, const Step& step);
  bool focus_on(DataBlock data, std::size_t control);
  bool leave(DataBlock data, std::size_t to);
  void enter(DataView data, std::size_t entry);
  bool after_validation(DataBlock data, const Key& key);
  void refuse_key(DataView data, std::size_t entry, std::string text);
  bool move_to(DataBlock data, std::size_t list, std::size_t index);
  bool choose(DataBlock data, std::size_t list);
  void type(DataBlock data, std::size_t entry, char32_t c);
  void erase(DataBlock data, std::size_t entry, std::size_t at);
  void notice(std::size_t entry, std::string text);
  [[nodiscard]] std::size_t focused_entry() const;
  [[nodiscard]] std::size_t focus_index(Control::Kind kind, std::size_t index) const;
  [[nodiscard]] std::string said(DataView data, std::string_view text) const;

  const ScreenSet* set_;
  bool running_ = false;
  std::size_t focus_ = 0;
  std::size_t cursor_ = 0;
  std::vector<std::size_t> highlights_;
  std::vector<EntryState> entries_;
  std::vector<ListState> lists_;
  std::size_t validating_ = none;  // the entry whose value the program has to validate
  std::string to_say_;             // once the program is back without a message
  // Events handed over one by one while no message comes back, with what
  // the key that raised each says then.
  struct Pending {
    Event event;
    std::string said;
  };
  std::deque<Pending> pending_;
  std::deque<Step> steps_;
  std::string message_;
  std::size_t message_on_ = none;  // the entry the message speaks of
};

}  // namespace scrrun
