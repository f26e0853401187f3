// The outside modules that the front-end calls around its event loop, as
// modules that do nothing and give back 0, for the benchmark of the loop.
// One source for all of them: each module built from it exports only its own
// entry, and the others stay local to its file.
#include <cstddef>
#include <tuple>

#include "common/module_call.h"
#include "outside/kstv2210.h"
#include "outside/rlsk0417.h"
#include "outside/utbusy.h"
#include "outside/utgetdat.h"
#include "outside/utnotice.h"
#include "outside/utpopup.h"
#include "outside/uttaskrg.h"

namespace {
template <class Interface>
constexpr std::size_t fields_of = std::tuple_size_v<typename Interface::Params>;
}  // namespace

static_assert(fields_of<outside::Utgetdat> == 6);
MODCALL_ENTRY UTGETDAT(void*, void*, void*, void*, void*, void*) { return 0; }

static_assert(fields_of<outside::Utbusy> == 2);
MODCALL_ENTRY UTBUSY(void*, void*) { return 0; }

static_assert(fields_of<outside::Utnotice> == 2);
MODCALL_ENTRY UTNOTICE(void*, void*) { return 0; }

static_assert(fields_of<outside::Utpopup> == 1);
MODCALL_ENTRY UTPOPUP(void*) { return 0; }

static_assert(fields_of<outside::Uttaskrg> == 8);
MODCALL_ENTRY UTTASKRG(void*, void*, void*, void*, void*, void*, void*, void*) { return 0; }

static_assert(fields_of<outside::Rlsk0417> == 8);
MODCALL_ENTRY RLSK0417(void*, void*, void*, void*, void*, void*, void*, void*) { return 0; }

static_assert(fields_of<outside::Kstv2210> == 19);
MODCALL_ENTRY KSTV2210(void*, void*, void*, void*, void*, void*, void*, void*, void*, void*, void*,
                       void*, void*, void*, void*, void*, void*, void*, void*) {
  return 0;
}
