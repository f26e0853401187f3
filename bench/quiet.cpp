// The outside modules that the front-end calls around its event loop, as
// modules that do nothing and give back 0, for the benchmark of the loop.
// One source for all of them, built once for each.
#include "modcall/module_call.h"
#include QUIET_HEADER

namespace {

// Takes whatever fields the interface declares, and does nothing with them.
constexpr auto nothing = [](auto&...) {};

}  // namespace

// QUIET_ENTRY, QUIET_COUNT and QUIET_INTERFACE name the module being built;
// the extra step expands them before MODCALL_SERVE pastes the count.
#define QUIET_SERVE(entry, count, interface) MODCALL_SERVE(entry, count, interface, nothing)
QUIET_SERVE(QUIET_ENTRY, QUIET_COUNT, QUIET_INTERFACE)
