// The outside modules that the front-end calls around its event loop, as
// modules that do nothing and give back 0, for the benchmark of the loop.
// One source for all of them, built once for each.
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

// QUIET_ENTRY names the module being built: a file declares its own entry
// and no other.
#define QUIET_IS_UTGETDAT 1
#define QUIET_IS_UTBUSY 2
#define QUIET_IS_UTNOTICE 3
#define QUIET_IS_UTPOPUP 4
#define QUIET_IS_UTTASKRG 5
#define QUIET_IS_RLSK0417 6
#define QUIET_IS_KSTV2210 7
#define QUIET_WHICH(entry) QUIET_WHICH_(entry)
#define QUIET_WHICH_(entry) QUIET_IS_##entry

#if QUIET_WHICH(QUIET_ENTRY) == QUIET_IS_UTGETDAT
MODCALL_SERVE(UTGETDAT, 6, outside::Utgetdat, nothing)
#elif QUIET_WHICH(QUIET_ENTRY) == QUIET_IS_UTBUSY
MODCALL_SERVE(UTBUSY, 2, outside::Utbusy, nothing)
#elif QUIET_WHICH(QUIET_ENTRY) == QUIET_IS_UTNOTICE
MODCALL_SERVE(UTNOTICE, 2, outside::Utnotice, nothing)
#elif QUIET_WHICH(QUIET_ENTRY) == QUIET_IS_UTPOPUP
MODCALL_SERVE(UTPOPUP, 1, outside::Utpopup, nothing)
#elif QUIET_WHICH(QUIET_ENTRY) == QUIET_IS_UTTASKRG
MODCALL_SERVE(UTTASKRG, 8, outside::Uttaskrg, nothing)
#elif QUIET_WHICH(QUIET_ENTRY) == QUIET_IS_RLSK0417
MODCALL_SERVE(RLSK0417, 8, outside::Rlsk0417, nothing)
#elif QUIET_WHICH(QUIET_ENTRY) == QUIET_IS_KSTV2210
MODCALL_SERVE(KSTV2210, 19, outside::Kstv2210, nothing)
#else
#error "QUIET_ENTRY names no quiet module"
#endif
