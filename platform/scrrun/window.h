// The window of a screen set as a form: the program's data block and the dialogue's state
// as the screen service's controls, each at the place the set's file gives
// it, for every back-end to lay out. Every field byte takes one column.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "modcall/appscreen/screen.h"
#include "platform/scrrun/dialogue.h"

namespace scrrun {

[[nodiscard]] appscreen::Form window_form(DataView data, const Dialogue& dialogue);

// The window's form as last built, filled in again only when what it shows
// has changed: the data block, or the dialogue's focus, cursor, highlights or
// message (and which entries it speaks of), and laid out again only when a
// list's length moves the controls below it. A form shown again unchanged,
// as after every event the program does not act on, costs one compare of
// those.
class WindowForm {
 public:
  [[nodiscard]] const appscreen::Form& of(DataView data, const Dialogue& dialogue);

 private:
  struct Shown {
    Shown(DataView d, const Dialogue& dialogue);
    std::string data;
    Control focused;
    std::size_t cursor;
    std::vector<std::size_t> highlights;
    std::vector<bool> invalid;
    std::string message;

    // Whether it is what the block and the dialogue show now; nothing is
    // copied to tell.
    [[nodiscard]] bool shows(DataView d, const Dialogue& dialogue) const;
  };
  std::optional<Shown> shown_;
  const ScreenSet* set_ = nullptr;
  std::vector<std::size_t> items_;  // of each list, as laid out
  appscreen::Form form_;
};

}  // namespace scrrun
