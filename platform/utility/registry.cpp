/*
 * Decides whether a program may be launched and where its module lies. On the call before a
 * launch, register_task checks the identifier against the built-in list, builds the path and has
 * the module resolved; each refusal has its own status code. The call at the end leaves both
 * outputs untouched.
 */
#include "platform/utility/registry.h"

#include <algorithm>
#include <array>

#include "modcall/module_call.h"
#include "modcall/outside/launched.h"
#include "modcall/outside/uttaskrg.h"

namespace utility {
namespace {

// APP_CATALOGUE_PROGRAMS: the programs as the build read them from the
// catalogue's source.
constexpr auto launchable =
    std::to_array<std::string_view>({outside::detail_window_id, APP_CATALOGUE_PROGRAMS});

bool is_launchable(const app::Chars<8>& id) {
  return std::ranges::any_of(launchable, [&](std::string_view known) { return id.equals(known); });
}

// "PGMS\KST\<id>.DLL": every launchable module belongs to the KST subsystem.
void path_of(const app::Chars<8>& id, app::Chars<40>& path) {
  constexpr std::string_view dir = "PGMS\\KST\\";
  constexpr std::string_view suffix = ".DLL";
  // 9 + 8 + 4 = 21 bytes with no terminating null, so the length is passed to set explicitly.
  char text[dir.size() + sizeof id.bytes + suffix.size()];
  std::ranges::copy(dir, text);
  std::ranges::copy(id.bytes, text + dir.size());
  std::ranges::copy(suffix, text + dir.size() + sizeof id.bytes);
  path.set({text, sizeof text});
}

}  // namespace

std::span<const std::string_view> launchable_ids() { return launchable; }

void register_task(const app::Chars<1>& function, const app::Chars<8>& target_id,
                   app::Chars<40>& target_path, app::Digits<5>& status_code) {
  using outside::Uttaskrg;
  if (function.equals(Uttaskrg::before_launch)) {
    // Built in a local, so that a refusal leaves the caller's target_path unchanged.
    app::Chars<40> path;
    modcall::PathCallEntry loaded;
    // The list is checked first, so that an identifier outside it never gets a module loaded.
    if (!is_launchable(target_id)) {
      status_code.set(Uttaskrg::not_launchable);
    } else if (path_of(target_id, path); !outside::Launched::resolves(path, loaded)) {
      status_code.set(Uttaskrg::not_installed);
    } else {
      target_path = path;
      status_code.set(app::status_ok);
    }
  } else if (!function.equals(Uttaskrg::at_end)) {
    status_code.set(Uttaskrg::unknown_function);
  }
}

}  // namespace utility
