// The parse_screen_set of SCRRUN and consulta: the TOML library's, loaded
// from beside the run-time's own file (the root of the module tree, where
// SCRRUN's is too) the first time a set is read from its text.
#include <optional>

#include "common/library_beside.h"
#include "platform/scrrun/toml_library.h"

namespace scrrun {
namespace {

using Parse = decltype(&scrrun_parse_screen_set);

app::Result<Parse> load_entry() {
  const auto entry = modcall::entry_beside_runtime(SCRRUN_TOML_LIBRARY, toml_entry_name);
  if (!entry) return app::Failure{entry.error()};
  return reinterpret_cast<Parse>(*entry);
}

// The entry, looked up the first time a set is read from its text (the
// library stays from then on). A set is read on one thread, so nothing
// guards it.
std::optional<app::Result<Parse>> entry;

}  // namespace

app::Result<ScreenSet> parse_screen_set(std::string_view text, const std::string& path) {
  if (!entry) entry.emplace(load_entry());
  if (!*entry) return app::Failure{path + ": the screen set cannot be read: " + entry->error()};
  app::Result<ScreenSet> set = app::Failure{""};
  (**entry)(text, path, &set);
  return set;
}

}  // namespace scrrun
