// Whole scripts played through the window in this process, as
// `consulta --script` plays them: the front-end KSTP2210 called as the
// application calls it, SCRRUN and every module of the production tree
// behind it. Whatever the script does, the entry returns, the caller's
// COMMON-AREA changes at byte 94 alone and only from "S" to "N", and the
// two words do not change. The front-end and SCRRUN stay loaded from one
// input to the next, as for an application that opens the window again.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "modcall/appscreen/screen.h"
#include "modcall/common_area.h"
#include "modcall/module_call.h"
#include "modcall/outside/kstp2210.h"
#include "platform/scrrun/actions.h"

namespace {

int script_fd = -1;
std::string script_path;
modcall::CallTableEntry entry;

app::CommonArea caller_area() {
  app::CommonArea area;
  app::fill_spaces(area);
  area.ca_level.set("1");
  area.ca_new_set.set("S");
  return area;
}

}  // namespace

// The screens a script prints are of no interest here: run with
// -close_fd_mask=3, which keeps libFuzzer's and the sanitizers' reports.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  modcall::set_module_root(APP_MODULE_TREE);
  script_fd = memfd_create("fuzz-window-script", 0);
  script_path = "/proc/self/fd/" + std::to_string(script_fd);
  return script_fd < 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (ftruncate(script_fd, 0) != 0 ||
      pwrite(script_fd, data, size, 0) != static_cast<ssize_t>(size))
    std::abort();
  if (!appscreen::use_script(script_path, scrrun::control_actions,
                             appscreen::UnknownWords::check_when_met))
    return 0;
  const app::CommonArea before = caller_area();
  app::CommonArea area = before;
  app::CtxWord word_1{}, word_2{};
  word_1.set(0x01020304);
  word_2.set(-2);
  (void)outside::Kstp2210::call(entry, area, word_1, word_2);
  appscreen::finish();
  const std::string_view was = app::bytes_of(before), is = app::bytes_of(area);
  for (std::size_t i = 0; i < was.size(); ++i)
    if (was[i] != is[i] && !(i == 94 && was[i] == 'S' && is[i] == 'N')) std::abort();
  if (word_1.get() != 0x01020304 || word_2.get() != -2) std::abort();
  return 0;
}
