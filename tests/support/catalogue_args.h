// The catalogue's fourteen arguments as one block of a caller's fields, for
// the tests and the benchmark that call it (or a module of the same shape).
#pragma once

#include <cstring>

#include "modcall/field.h"
#include "modcall/module_call.h"
#include "modcall/outside/lstp0870.h"

namespace expected {

struct CatalogueArgs {
  app::Chars<1> function;
  app::Digits<2> option_no;
  app::Chars<8> caller_id;
  app::Chars<55> option_text;
  app::Chars<8> program;
  app::Digits<1> level;
  app::Digits<2> count;
  outside::OptionList list;
  app::Digits<5> status;
  app::Chars<2> ctx_1;
  app::Chars<8> ctx_2;
  app::Chars<15> ctx_3;
  app::Word32 word_1;
  app::Word32 word_2;

  // Every byte `fill`, then the function code.
  CatalogueArgs(char fill, char code) {
    std::memset(this, fill, sizeof *this);
    function.bytes[0] = code;
  }
};

// Passes the fourteen fields, in their order, to f; always inlined, so that
// a benchmark measures its own call and nothing around it.
template <class F>
[[gnu::always_inline]] inline modcall::ReturnCode with_fields(CatalogueArgs& a, F f) {
  return f(a.function, a.option_no, a.caller_id, a.option_text, a.program, a.level, a.count, a.list,
           a.status, a.ctx_1, a.ctx_2, a.ctx_3, a.word_1, a.word_2);
}

template <class Module>
[[gnu::always_inline]] inline modcall::ReturnCode call_with(modcall::CallTableEntry& entry,
                                                            CatalogueArgs& a) {
  return with_fields(a, [&](auto&... f) { return Module::call(entry, f...); });
}

}  // namespace expected
