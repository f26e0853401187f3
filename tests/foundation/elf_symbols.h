// The dynamic symbols a shared object defines, read from its own ELF
// tables, so a test sees what the loader would see.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

// Names of the defined symbols of the file's dynamic symbol table; nothing
// when the file is not a 64-bit ELF object with such a table.
std::optional<std::vector<std::string>> defined_dynamic_symbols(const std::string& file);

// The parameter count the file's module declares in its MODCALL note; nothing
// when it declares none.
std::optional<std::uint32_t> declared_parameter_count(const std::string& file);

}  // namespace foundation
