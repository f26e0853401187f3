// COUNTER: counts its calls in its own storage and hands the count out, so a
// caller can tell a module that stayed loaded from one that was loaded afresh.
#include "modcall/field.h"
#include "modcall/module_call.h"
#include "modcall/module_storage.h"

namespace {

struct Fields {
  app::Digits<4> calls;
  app::Chars<1> never_set;  // stays a space: only start values are written

  void start_values() { calls.set(0); }
};

modcall::ModuleStorage<Fields> storage;

}  // namespace

// CALLS (4 digits, out), NEVER-SET (1 character, out).
MODCALL_DECLARE(2);
MODCALL_ENTRY COUNTER(void* calls, void* never_set) {
  MODCALL_RUNNING(COUNTER);
  Fields& f = storage.on_entry();
  f.calls.set(f.calls.value() + 1);
  *static_cast<app::Digits<4>*>(calls) = f.calls;
  *static_cast<app::Chars<1>*>(never_set) = f.never_set;
  return 0;
}
