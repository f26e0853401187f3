// A host of the package's user: calls the start-up service UTGETDAT by name
// through the run-time and prints its return code and DATE-RESULT.
#include <modcall/module_call.h>
#include <modcall/outside/utgetdat.h>

#include <cstdio>

int main() {
  modcall::CallTableEntry entry{};
  app::Chars<21> date_result{};
  app::Chars<2> ctx_1{};
  app::Chars<8> ctx_2{};
  app::Chars<15> ctx_3{};
  app::CtxWord word_1{}, word_2{};
  date_result.clear();
  ctx_1.clear();
  ctx_2.clear();
  ctx_3.clear();
  const auto rc = outside::Utgetdat::call(entry, date_result, ctx_1, ctx_2, ctx_3, word_1, word_2);
  const auto shown = date_result.view();
  std::printf("rc=%d [%.*s]\n", static_cast<int>(rc), static_cast<int>(shown.size()), shown.data());
  return 0;
}
