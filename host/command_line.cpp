// The reading of a line of common options by getopt_long. It takes a line
// only where CLI11 would take it with the same result, and leaves the rest,
// whatever CLI11 would answer, to CLI11: an option it does not know or
// knows only by an abbreviation (which getopt_long accepts and CLI11 does
// not), an option given twice, a value that is empty, begins with a dash
// or names no file of the kind asked for, a word that is no option's.
#include "host/command_line.h"

#include <getopt.h>
#include <sys/stat.h>

#include <cstring>
#include <string_view>

namespace host {
namespace {

constexpr std::size_t count = common_options.size();

// The table getopt_long reads, each option returning its index.
std::array<option, count + 1> long_options() {
  std::array<option, count + 1> table{};
  for (std::size_t i = 0; i < count; ++i)
    table[i] = {common_options[i].name,
                common_options[i].value == Value::none ? no_argument : required_argument, nullptr,
                static_cast<int>(i)};
  return table;
}

bool is_common_option(std::string_view name) {
  for (const auto& common : common_options)
    if (name == common.name) return true;
  return false;
}

// Every word that begins with a dash is a common option by its whole name,
// "--NAME" or "--NAME=VALUE"; so a value given as the next word never
// begins with a dash, and "--" stands nowhere.
bool names_common_options_whole(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (!word.starts_with('-')) continue;
    if (!word.starts_with("--")) return false;
    const std::string_view name = word.substr(2, word.find('=') - 2);
    if (!is_common_option(name)) return false;
  }
  return true;
}

// Whether the value names what the option asks for, as CLI11's checks
// would find; a file of another kind is left to CLI11.
bool fits(Value value, const char* text) {
  if (*text == '\0') return false;
  struct stat found {};
  switch (value) {
    case Value::none:
    case Value::text:
      return true;
    case Value::existing_file:
      return ::stat(text, &found) == 0 && S_ISREG(found.st_mode);
    case Value::existing_directory:
      return ::stat(text, &found) == 0 && S_ISDIR(found.st_mode);
  }
  return false;
}

void set(const CommonOption& common, Options& options, const char* value) {
  std::visit(
      [&](auto field) {
        using Field = decltype(field);
        if constexpr (std::is_same_v<Field, FlagField>)
          field(options) = true;
        else
          field(options) = value;
      },
      common.field);
}

}  // namespace

std::optional<Options> common_line(int argc, char** argv) {
  if (!names_common_options_whole(argc, argv)) return std::nullopt;
  const auto table = long_options();
  Options options;
  std::array<bool, count> given{};
  opterr = 0;  // a line it refuses is CLI11's to explain
  optind = 0;  // from the start, whatever read the line before
  for (;;) {
    int index = -1;
    // "+": the first word that is no option ends the options; ":": a
    // missing value is told apart from an unknown option.
    const int got = getopt_long(argc, argv, "+:", table.data(), &index);
    if (got == -1) break;
    if (got == '?' || got == ':' || index < 0) return std::nullopt;
    const auto at = static_cast<std::size_t>(index);
    const CommonOption& common = common_options[at];
    if (given[at]) return std::nullopt;
    given[at] = true;
    if (common.value != Value::none && !fits(common.value, optarg)) return std::nullopt;
    set(common, options, optarg);
  }
  if (optind != argc) return std::nullopt;
  return options;
}

}  // namespace host
