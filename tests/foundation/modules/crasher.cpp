// CRASHER: a module whose constructor aborts, as a module that cannot set
// itself up might, before its entry can be called.
#include <cstdlib>

#include "modcall/field.h"
#include "modcall/module_call.h"

namespace {
[[gnu::constructor]] void crash_at_load() { std::abort(); }
}  // namespace

// WHO (8 characters, out); never reached.
MODCALL_DECLARE(1);
MODCALL_ENTRY CRASHER(void* who) {
  static_cast<app::Chars<8>*>(who)->set("CRASHER");
  return 0;
}
