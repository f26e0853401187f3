// A host that does only what any caller of the window must: it calls
// KSTP2210 and, once it returns, writes to its terminal, without a word to
// the screen service. It reports whether the terminal's modes were given
// back to it as it had them: "AFTER THE WINDOW: MODES=same" or "...changed".
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "host/caller.h"
#include "modcall/outside/kstp2210.h"

int main() {
  termios before{};
  tcgetattr(STDIN_FILENO, &before);
  auto call = host::build_call({});
  if (!call) return 1;
  modcall::CallTableEntry entry{};
  (void)outside::Kstp2210::call(entry, call->area, call->ctx_word_1, call->ctx_word_2);
  termios after{};
  tcgetattr(STDIN_FILENO, &after);
  const bool same = before.c_lflag == after.c_lflag && before.c_iflag == after.c_iflag &&
                    before.c_oflag == after.c_oflag;
  std::printf("AFTER THE WINDOW: MODES=%s\n", same ? "same" : "changed");
  std::fflush(stdout);
  pause();
}
