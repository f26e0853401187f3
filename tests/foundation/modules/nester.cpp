// NESTER: while it runs, calls or unloads the module its path names, so a
// test can have a module met again before its call has returned. Built
// twice: as NESTER, which declares itself, and as SILENT, which declares
// nothing (NESTER_SILENT), as a module built elsewhere may not.
#include "modcall/field.h"
#include "modcall/module_call.h"

namespace {
using Nester = modcall::PathModule<app::Chars<40>, app::Chars<1>>;
using Itself =
    modcall::Module<"PGMS\\TST\\" MODCALL_TEXT(NESTER_ENTRY) ".DLL", app::Chars<40>, app::Chars<1>>;
modcall::PathCallEntry by_path;
modcall::CallTableEntry by_name;
}  // namespace

// PATH (40 characters, in), HOW (1 character, in): "P" calls the path,
// "U" unloads it, "L" calls the module by its literal name. Gives back 1
// plus what the nested call gave back.
#ifndef NESTER_SILENT
MODCALL_DECLARE(2);
#endif
MODCALL_ENTRY NESTER_ENTRY(void* path_arg, void* how_arg) {
#ifndef NESTER_SILENT
  MODCALL_RUNNING(NESTER_ENTRY);
#endif
  auto& path = *static_cast<app::Chars<40>*>(path_arg);
  auto& how = *static_cast<app::Chars<1>*>(how_arg);
  if (how.equals("P")) return 1 + Nester::call(path, by_path, path, how);
  if (how.equals("U")) Nester::unload(path);
  if (how.equals("L")) return 1 + Itself::call(by_name, path, how);
  return 1;
}
