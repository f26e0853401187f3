// Name resolution against the rule as written: trailing spaces dropped, `\`
// becomes `/`, a final ".DLL" becomes ".so" (otherwise ".so" is appended);
// only plain relative names of letters, digits, `_`, `-`, `.` and `\`, with
// no empty, "." or ".." component, resolve. The names are the 40 bytes of a
// path field, and whatever resolves stays inside the root.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/module_call.h"

namespace {

const std::string root = "/fuzz-root";

std::optional<std::string> by_the_rule(std::string_view name) {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (name.empty()) return std::nullopt;
  std::string relative;
  std::string component;
  const auto component_ok = [&] {
    return !component.empty() && component != "." && component != "..";
  };
  for (const char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || c == '.';
    if (c == '\\') {
      if (!component_ok()) return std::nullopt;
      relative += component + '/';
      component.clear();
    } else if (plain) {
      component += c;
    } else {
      return std::nullopt;
    }
  }
  if (!component_ok()) return std::nullopt;
  if (component.size() > 4 && component.ends_with(".DLL"))
    component.resize(component.size() - 4);
  else if (component == ".DLL")
    return std::nullopt;  // no entry left
  return root + "/" + relative + component + ".so";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  modcall::set_module_root(root);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size < 40 ? size : 40);
  const auto found = modcall::file_for(name);
  if (found != by_the_rule(name)) std::abort();
  if (found && (!found->starts_with(root + "/") || found->find("/../") != std::string::npos))
    std::abort();
  return 0;
}
