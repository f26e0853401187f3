// Every allocation of the process goes to the recorder, which counts those
// the front-end makes while a test counts.
#include "harness/recorder.h"
#include "tests/support/replace_new.h"

void support::allocation_seen() noexcept { recorder::note_allocation(); }
