// UTTASKRG: answers every "I" with the test's next answer, by default the
// go-ahead with the target's path; "E" is only recorded.
#include "modcall/outside/uttaskrg.h"
#include "harness/standin.h"

namespace {

void reply(app::Chars<1>& fn, app::Chars<8>&, app::Chars<8>& target, app::Chars<40>& path,
           app::Chars<15>&, app::StatusCode& code, app::CtxWord&, app::CtxWord&) {
  if (!fn.equals(outside::Uttaskrg::before_launch)) return;
  const recorder::RegistryAnswer answer = recorder::next_registry_answer(target.view());
  path.set(answer.path);
  for (std::size_t i = 0; i < code.width; ++i) code.bytes[i] = answer.status.at(i);
}

}  // namespace

MODCALL_SERVE(UTTASKRG, 8, outside::Uttaskrg, standin::recording("UTTASKRG", reply))
