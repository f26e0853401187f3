// The script loader, and the script it loads played to its end against
// forms that accept nothing, so that every action is met and refused.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/screen/backend.h"
#include "platform/scrrun/actions.h"

namespace {
int script_fd = -1;
}

// The screens and refusals a script prints are of no interest here: run
// with -close_fd_mask=3, which keeps libFuzzer's and the sanitizers' reports.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  script_fd = memfd_create("fuzz-script", 0);
  return script_fd < 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (ftruncate(script_fd, 0) != 0 ||
      pwrite(script_fd, data, size, 0) != static_cast<ssize_t>(size))
    std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(script_fd);
  auto loaded = appscreen::load_script(path, scrrun::control_actions,
                                       appscreen::UnknownWords::check_when_met);
  if (!loaded) {
    if (loaded.error().empty()) std::abort();  // a refusal always says why
    return 0;
  }
  auto& script = *loaded;
  appscreen::Form form;
  form.controls = {appscreen::Form::Text{.text = "fuzz"}};
  for (std::size_t n = 0; n <= size; ++n) {
    const appscreen::Input input = script->next_input(form);
    if (input.kind == appscreen::Input::Kind::end) break;
    if (input.line == 0 || input.line > size + 1) std::abort();
    if (n % 2 == 1) script->refuse(input, "nothing");
  }
  if (script->next_input(form).kind != appscreen::Input::Kind::end) std::abort();
  return 0;
}
