// A lock release that takes its time: it says so on standard error and
// waits for a signal, so that a test can signal a window that is ending.
#include <unistd.h>

#include <cstdio>

#include "modcall/outside/rlsk0417.h"

namespace {

void release(app::Chars<1>&, app::Chars<15>&, app::Chars<8>&, app::Chars<8>&, app::Chars<80>&,
             app::Chars<15>&, app::CtxWord&, app::CtxWord&) {
  std::fputs("RELEASING THE LOCK\n", stderr);
  pause();
}

}  // namespace

MODCALL_SERVE(RLSK0417, 8, outside::Rlsk0417, release)
