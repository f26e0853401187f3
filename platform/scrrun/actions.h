// The actions a script takes on the window "WIN-KSTP2210", beside the keys
// and answers that every script knows: how a script spells them, for the
// host to hand to the script's loader, and which one each is, for the
// dialogue that turns them into steps.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "modcall/appscreen/screen.h"

namespace scrrun {

enum class WindowAction {
  type,     // the serial number to type
  leave,    // leave the field
  choose,   // the option to choose, from 1
  query,    // start the query
  detail,   // open the detail window
  refresh,  // load the list again
  help,
  ctxhelp,  // help on the focused object
  about,
  quit,
};

// In the order of WindowAction.
inline constexpr std::array<appscreen::ActionSpelling, 10> window_actions = {{
    {"type", appscreen::ActionSpelling::Argument::text},
    {"leave"},
    {"choose", appscreen::ActionSpelling::Argument::number},
    {"query"},
    {"detail"},
    {"refresh"},
    {"help"},
    {"ctxhelp"},
    {"about"},
    {"quit"},
}};

// The action a script's word names; nothing for a word of no window action.
[[nodiscard]] constexpr std::optional<WindowAction> window_action(std::string_view word) {
  for (std::size_t i = 0; i < window_actions.size(); ++i)
    if (window_actions[i].word == word) return static_cast<WindowAction>(i);
  return std::nullopt;
}

static_assert(window_action("type") == WindowAction::type &&
              window_action("quit") == WindowAction::quit && !window_action("key"));

}  // namespace scrrun
