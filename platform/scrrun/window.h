// The look of the window "WIN-KSTP2210": SCREEN-DATA and the dialogue's
// state as rows of text, the same on the terminal and in a script. Every
// field byte takes one column.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "modcall/appscreen/screen.h"
#include "platform/scrrun/dialogue.h"

namespace scrrun {

// 80 columns; the message line and the keys form the footer.
[[nodiscard]] appscreen::Form window_form(const ScreenData& data, const Dialogue& dialogue);

// The window's form as last built, built again only when what it shows has
// changed: SCREEN-DATA, or the dialogue's focus, cursor, highlight or
// message. A form shown again unchanged, as after every event the program
// does not act on, costs one compare of those.
class WindowForm {
 public:
  [[nodiscard]] const appscreen::Form& of(const ScreenData& data, const Dialogue& dialogue);

 private:
  struct Shown {
    ScreenData data;
    Focus focus;
    std::size_t cursor;
    std::size_t highlight;
    std::string message;

    [[nodiscard]] bool same(const ScreenData& d, const Dialogue& dialogue) const;
  };
  std::optional<Shown> shown_;
  appscreen::Form form_;
};

}  // namespace scrrun
