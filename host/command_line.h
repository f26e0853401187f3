// consulta's command line: what it asks for, and the options that --help
// lists first, as both of its readers know them.
//
// Nearly every line gives those options alone. Such a line is read at the
// start by the C library's getopt_long (common_line); any other line, a
// mistake and --help are read by CLI11, in a library of consulta's own that
// is loaded for them alone (command_line_cli.h). CLI11 starts the standard
// streams and the classic locale wherever it is linked, and declaring its
// options costs more than reading them: about 0.2 M instructions of a start
// that needs none of it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <variant>

#include "host/caller.h"

namespace host {

struct Options {
  Request request;
  std::string module_root;
  std::string script;
  std::string web;
  std::string trace;
  std::string screen_set;  // to check, instead of opening the window
  bool version = false;

  bool operator==(const Options&) const = default;
};

// What a common option's value must name, besides something.
enum class Value { none, text, existing_file, existing_directory };

using FlagField = bool& (*)(Options&);
using TextField = std::string& (*)(Options&);
using MaybeTextField = std::optional<std::string>& (*)(Options&);

// An option that --help lists first: its name without the dashes, what it
// takes, what --help says of it, and the field it sets.
struct CommonOption {
  const char* name;
  Value value;
  const char* value_name;  // as --help shows the value; "" for a flag
  const char* description;
  std::variant<FlagField, TextField, MaybeTextField> field;
};

// In the order --help lists them.
inline constexpr std::array common_options{
    // Taken after the whole line is read, so that a wrong option beside it
    // is refused all the same.
    CommonOption{"version", Value::none, "", "show the version and exit",
                 FlagField{[](Options& o) -> bool& { return o.version; }}},
    CommonOption{
        "serial", Value::text, "NUMBER",
        "open the window on this serial number\n(up to 15 characters)",
        MaybeTextField{[](Options& o) -> std::optional<std::string>& { return o.request.serial; }}},
    CommonOption{"level", Value::text, "C",
                 "the user's access level, one character (1 if\nnot given); some queries need a "
                 "higher one",
                 TextField{[](Options& o) -> std::string& { return o.request.level; }}},
    CommonOption{"continue", Value::none, "",
                 "continue the screen set that is running\ninstead of starting it anew",
                 FlagField{[](Options& o) -> bool& { return o.request.continue_set; }}},
    CommonOption{"module-root", Value::existing_directory, "DIR",
                 "load the modules from this directory instead\nof the tree beside the program",
                 TextField{[](Options& o) -> std::string& { return o.module_root; }}},
    CommonOption{"script", Value::existing_file, "FILE",
                 "play the user actions of this file and print\nevery screen to standard output "
                 "(README,\n\"Scripts\")",
                 TextField{[](Options& o) -> std::string& { return o.script; }}},
};

// The options of a line that gives common options alone, each once, with
// values that CLI11 would take as they stand; nothing for any other line,
// which is CLI11's to read. It starts getopt_long afresh, whatever read a
// line before.
std::optional<Options> common_line(int argc, char** argv);

}  // namespace host
