// UTTASKRG: answers every "I" with the test's next answer, by default the
// go-ahead with the target's path; "E" is only recorded.
#include "outside/uttaskrg.h"
#include "harness/standin.h"

MODCALL_ENTRY UTTASKRG(void* function, void* own_id, void* target_id, void* target_path,
                       void* ctx_4, void* status, void* word_1, void* word_2) {
  return standin::serve<outside::Uttaskrg>(
      "UTTASKRG", {function, own_id, target_id, target_path, ctx_4, status, word_1, word_2},
      [](app::Chars<1>& fn, app::Chars<8>&, app::Chars<8>& target, app::Chars<40>& path,
         app::Chars<15>&, app::Digits<5>& code, app::Word32&, app::Word32&) {
        if (!fn.equals("I")) return;
        const recorder::RegistryAnswer answer = recorder::next_registry_answer(target.view());
        path.set(answer.path);
        for (std::size_t i = 0; i < code.width; ++i) code.bytes[i] = answer.status.at(i);
      });
}
