// Name resolution against the rule as written: trailing spaces dropped, `\`
// becomes `/`, a final ".DLL" becomes ".so" (otherwise ".so" is appended);
// only plain relative names of letters, digits, `_`, `-`, `.` and `\`, with
// no empty, "." or ".." component, resolve. The names are the 40 bytes of a
// path field, and whatever resolves stays inside the root. Each name is then
// called through the field against a module tree, with the fourteen fields
// of NOOP14 and LOAD14 or the three of a launched module, as the first byte
// says: only those two modules take the fourteen, none the three, and after
// the unload of the field its module is no longer loaded.
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "modcall/common_area.h"
#include "modcall/module_call.h"
#include "modcall/outside/lstp0870.h"
#include "tests/support/catalogue_args.h"

namespace {

const std::string root = FUZZ_MODULE_TREE;

using Fourteen =
    modcall::PathModule<app::Chars<1>, app::Digits<2>, app::Chars<8>, app::Chars<55>, app::Chars<8>,
                        app::Digits<1>, app::Digits<2>, outside::OptionList, app::Digits<5>,
                        app::Chars<2>, app::Chars<8>, app::Chars<15>, app::Word32, app::Word32>;
using Three = modcall::PathModule<app::CommonArea, app::CtxWord, app::CtxWord>;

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

bool takes_fourteen(const std::string& file) {
  return file == root + "/PGMS/TST/NOOP14.so" || file == root + "/PGMS/TST/LOAD14.so";
}

bool still_loaded(const std::string& file) {
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  modcall::set_module_root(root);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool fourteen = data[0] % 2 == 0;
  ++data;
  --size;
  const std::string_view name(reinterpret_cast<const char*>(data), size < 40 ? size : 40);
  const auto found = modcall::file_for(name);
  if (found != by_the_rule(name)) std::abort();
  if (!found) return 0;
  if (!found->starts_with(root + "/") || found->find("/../") != std::string::npos) std::abort();

  app::Chars<40> path;
  path.set(name);
  modcall::PathCallEntry entry{};
  if (fourteen) {
    expected::CatalogueArgs args(' ', ' ');
    if (Fourteen::resolves(path, entry) != takes_fourteen(*found)) std::abort();
    const auto rc =
        expected::with_fields(args, [&](auto&... f) { return Fourteen::call(path, entry, f...); });
    if (rc != 0) std::abort();
    Fourteen::unload(path);
  } else {
    app::CommonArea area;
    app::fill_spaces(area);
    app::CtxWord word_1{}, word_2{};
    if (Three::resolves(path, entry)) std::abort();
    if (Three::call(path, entry, area, word_1, word_2) != 0) std::abort();
    Three::unload(path);
  }
  if (still_loaded(*found)) std::abort();
  return 0;
}
