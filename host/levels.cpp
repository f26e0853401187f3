/*
 * Turns a levels file into a map from user to level, stopping at the first wrong line with its
 * path and number. read_levels splits each line at blanks and leaves the second word to is_level.
 * The caller gets the whole map or a failure, never part of a file.
 */
#include "host/levels.h"

#include <fstream>

#include "modcall/cp1252.h"

namespace many {

bool is_level(std::string_view level) {
  // Counted after conversion, because "é" is two bytes in UTF-8 but one in Windows-1252.
  const auto in_1252 = cp1252::from_utf8(level);
  return in_1252 && in_1252->size() == 1;
}

app::Result<Levels> read_levels(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return app::Failure{"cannot read " + path};
  Levels levels;
  constexpr std::string_view blanks = " \t\r";
  std::size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const std::string_view text(line);
    const auto user_at = text.find_first_not_of(blanks);
    if (user_at == std::string_view::npos || text[user_at] == '#') continue;
    const auto user_end = text.find_first_of(blanks, user_at);
    // npos is carried forward when a word is missing, since searching on from it would be
    // meaningless; the test below then refuses the line.
    const auto level_at =
        user_end == std::string_view::npos ? user_end : text.find_first_not_of(blanks, user_end);
    const auto level_end =
        level_at == std::string_view::npos ? level_at : text.find_first_of(blanks, level_at);
    const std::string where = path + ", line " + std::to_string(number) + ": ";
    if (level_at == std::string_view::npos ||
        (level_end != std::string_view::npos &&
         text.find_first_not_of(blanks, level_end) != std::string_view::npos))
      return app::Failure{where + "not \"USER LEVEL\""};
    const std::string_view user = text.substr(user_at, user_end - user_at);
    const std::string_view level = text.substr(level_at, level_end - level_at);
    if (!is_level(level)) return app::Failure{where + "a level is one character"};
    // emplace keeps the first entry and reports false for a second.
    if (!levels.emplace(user, level).second) return app::Failure{where + "a user named twice"};
  }
  // getline stops alike at the end and on a read error; only bad() tells them apart.
  if (in.bad()) return app::Failure{"cannot read " + path};
  return levels;
}

}  // namespace many
