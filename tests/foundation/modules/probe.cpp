// A module that only says who it is. One source, built under several names
// and places: the entry's name is PROBE_ENTRY.
#include "modcall/field.h"
#include "modcall/module_call.h"

#define PROBE_TEXT(id) #id
#define PROBE_NAME(id) PROBE_TEXT(id)

// WHO (8 characters, out): the entry's own name.
MODCALL_DECLARE(1);
MODCALL_ENTRY PROBE_ENTRY(void* who) {
  MODCALL_RUNNING(PROBE_ENTRY);
  static_cast<app::Chars<8>*>(who)->set(PROBE_NAME(PROBE_ENTRY));
  return 77;
}
