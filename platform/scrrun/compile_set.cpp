// compile-screen-set SET COMPILED: the build's maker of a shipped set's
// compiled form (compiled_set.h), which fails the build on a set that the
// window would refuse, with the window's own line.
#include <cstdio>

#include "platform/scrrun/compiled_set.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: compile-screen-set SET.toml SET.toml.compiled\n", stderr);
    return 2;
  }
  const app::Result<> made = scrrun::compile_screen_set(argv[1], argv[2]);
  if (made) return 0;
  std::fprintf(stderr, "%s\n", made.error().c_str());
  return 1;
}
