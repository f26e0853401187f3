// RETVAL: gives back whatever 32-bit value its caller asks for, bits above
// the low 16 included.
#include "modcall/field.h"
#include "modcall/module_call.h"

// VALUE (32-bit word, in). It declares nothing, as a module built elsewhere
// may not, and is called as ever: no declaration, no check.
MODCALL_ENTRY RETVAL(void* value) { return static_cast<app::Word32*>(value)->get(); }
