// CLI11's reading of consulta's command line: the library of consulta's own
// that holds it, and its entry, which consulta looks up by name when a line
// is not one of common options alone (command_line.h).
#pragma once

#include <string>

#include "host/command_line.h"

namespace host {

// What came of a line: its options, the help that was printed for it, or
// a refusal in the words of `refusal`.
enum class Reading { options, help_shown, refused };

inline constexpr const char* cli_entry_name = "consulta_read_command_line";

}  // namespace host

extern "C" host::Reading consulta_read_command_line(int argc, char** argv, host::Options* options,
                                                    std::string* refusal);
