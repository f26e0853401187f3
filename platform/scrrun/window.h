// The look of the window "WIN-KSTP2210": SCREEN-DATA and the dialogue's
// state as rows of text, the same on the terminal and in a script. Every
// field byte takes one column.
#pragma once

#include "platform/screen/screen.h"
#include "platform/scrrun/dialogue.h"

namespace scrrun {

// 80 columns; the message line and the keys form the footer.
[[nodiscard]] appscreen::Form window_form(const ScreenData& data, const Dialogue& dialogue);

}  // namespace scrrun
