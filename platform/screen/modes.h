// The two ways the screen service shows screens, behind screen.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/screen.h"

namespace appscreen {

// The form a page is shown as; with items, they follow the lines numbered
// from 1, the highlighted one marked.
[[nodiscard]] Form page_form(const Page& page, const std::vector<std::string>& items = {},
                             std::size_t highlight = 0);
// The row of a page form on which item `index` stands.
[[nodiscard]] std::size_t item_row(const Page& page, std::size_t index);

namespace terminal {

// Starts ncurses on first use; false when there is no terminal to start.
[[nodiscard]] bool start();
void stop();
// How many rows of the form's body fit above its footer.
[[nodiscard]] std::size_t fit(const Form& form);
// Draws the form, its body scrolled down by `first` rows.
void draw(const Form& form, std::size_t first = 0);
// Waits for the next key; nothing when the terminal is gone.
[[nodiscard]] std::optional<Key> read_key();
void message_box(std::string_view title, std::string_view text);
void busy_on(std::string_view text);
void bell();

}  // namespace terminal

namespace script {

// Reads and checks the whole script; false with the reason when it is not
// a valid script.
[[nodiscard]] bool load(const std::string& path, std::string& error);
// Prints the form, then takes the next action and echoes it.
[[nodiscard]] Input next(const Form& form);
void refuse(const Input& input, std::string_view expected);
[[nodiscard]] const std::optional<std::string>& error();
// Prints a line that is not a whole screen (a message box, the busy text).
void print_line(std::string_view line);

}  // namespace script

}  // namespace appscreen
