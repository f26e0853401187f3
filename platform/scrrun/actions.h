// The actions a script takes on the window of a screen set, beside the keys
// and answers that every script knows: how a script spells them, for the
// host to hand to the script's loader before any set is read. Three act on
// the window's controls; each of the others presses the function key that
// the set's file gives that word, and a set may give its keys no other.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "modcall/appscreen/screen.h"

namespace scrrun {

enum class ControlAction {
  type,    // the text to type into the entry that has the focus, else the first
  leave,   // leave the control that has the focus
  choose,  // the item to choose, from 1, from the list that has the focus, else the first
};

// The control actions first, in the order of ControlAction; then the words
// for keys.
inline constexpr std::array<appscreen::ActionSpelling, 13> window_actions = {{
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
    {"select"},
    {"earlier"},
    {"later"},
}};
inline constexpr std::size_t control_actions = 3;

// The control action a script's word names; nothing for any other word.
[[nodiscard]] constexpr std::optional<ControlAction> control_action(std::string_view word) {
  for (std::size_t i = 0; i < control_actions; ++i)
    if (window_actions[i].word == word) return static_cast<ControlAction>(i);
  return std::nullopt;
}

// Whether a set may give a key this word.
[[nodiscard]] constexpr bool key_word(std::string_view word) {
  for (std::size_t i = control_actions; i < window_actions.size(); ++i)
    if (window_actions[i].word == word) return true;
  return false;
}

static_assert(control_action("type") == ControlAction::type &&
              control_action("choose") == ControlAction::choose && !control_action("quit") &&
              key_word("quit") && !key_word("type"));

}  // namespace scrrun
