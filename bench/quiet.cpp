// The outside modules that the front-end calls around its event loop, as
// modules that do nothing and give back 0, for the benchmark of the loop.
// One source for all of them: each module built from it exports only its own
// entry, and the others stay local to its file.
#include "common/module_call.h"
#include "outside/kstv2210.h"
#include "outside/rlsk0417.h"
#include "outside/utbusy.h"
#include "outside/utgetdat.h"
#include "outside/utnotice.h"
#include "outside/utpopup.h"
#include "outside/uttaskrg.h"

namespace {

// Takes whatever fields the interface declares, and does nothing with them.
constexpr auto nothing = [](auto&...) {};

}  // namespace

MODCALL_SERVE(UTGETDAT, 6, outside::Utgetdat, nothing)
MODCALL_SERVE(UTBUSY, 2, outside::Utbusy, nothing)
MODCALL_SERVE(UTNOTICE, 2, outside::Utnotice, nothing)
MODCALL_SERVE(UTPOPUP, 1, outside::Utpopup, nothing)
MODCALL_SERVE(UTTASKRG, 8, outside::Uttaskrg, nothing)
MODCALL_SERVE(RLSK0417, 8, outside::Rlsk0417, nothing)
MODCALL_SERVE(KSTV2210, 19, outside::Kstv2210, nothing)
