// An about box that throws, for what an exception that nobody catches does
// to the process and its terminal.
#include <stdexcept>

#include "modcall/outside/utabout.h"

namespace {

void about(app::Chars<5>&, app::Chars<8>&, app::Chars<8>&) {
  throw std::runtime_error("the about box cannot be shown");
}

}  // namespace

MODCALL_SERVE(UTABOUT, 3, outside::Utabout, about)
