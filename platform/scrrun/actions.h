// The actions a script takes on the controls of any screen set's window,
// beside the keys and answers that every script knows: how a script spells
// them, for the host to hand to the script's loader. The words that press
// a window's keys are no part of SCRRUN: each set's file gives its keys
// theirs, and SCRRUN declares them when it reads the set.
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

// In the order of ControlAction.
inline constexpr std::array<appscreen::ActionSpelling, 3> control_actions = {{
    {"type", appscreen::ActionSpelling::Argument::text},
    {"leave"},
    {"choose", appscreen::ActionSpelling::Argument::number},
}};

// The control action a script's word names; nothing for any other word.
[[nodiscard]] constexpr std::optional<ControlAction> control_action(std::string_view word) {
  for (std::size_t i = 0; i < control_actions.size(); ++i)
    if (control_actions[i].word == word) return static_cast<ControlAction>(i);
  return std::nullopt;
}

// How a script spells an action on a control.
[[nodiscard]] constexpr std::string_view word_of(ControlAction action) {
  return control_actions[static_cast<std::size_t>(action)].word;
}

static_assert(control_action("type") == ControlAction::type &&
              control_action("choose") == ControlAction::choose && !control_action("quit") &&
              word_of(ControlAction::leave) == "leave");

}  // namespace scrrun
