// An about box that ends the process itself instead of returning, for what
// that does to the terminal: reached at once by F9.
#include <cstdlib>

#include "modcall/outside/utabout.h"

namespace {

void about(app::Chars<5>&, app::Chars<8>&, app::Chars<8>&) { std::exit(0); }

}  // namespace

MODCALL_SERVE(UTABOUT, 3, outside::Utabout, about)
