// The body of every recording stand-in: the fields come from the module's
// typed interface in outside/, so a stand-in and the front-end cannot
// disagree on a width. Included once per stand-in module.
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

#include "harness/recorder.h"
#include "modcall/field.h"
#include "modcall/module_call.h"

namespace standin {

struct Nothing {
  void operator()(auto&...) const noexcept {}
};

namespace {

// Zero in every fresh load of the stand-in's file, so the first call after
// a load or reload records the load.
bool loaded;

}  // namespace

// What a stand-in's entry serves: records the call, does what the stand-in
// does, applies the test's scripted writes and gives back the test's return
// code.
template <class Behaviour = Nothing>
struct Recording {
  std::string_view id;
  Behaviour behave;

  template <app::Record... Fields>
  int operator()(Fields&... fields) {
    const recorder::Pause pause;
    if (!loaded) {
      loaded = true;
      recorder::note_load(id);
    }
    recorder::ArgSpan spans[] = {{&fields, sizeof(Fields), std::is_same_v<Fields, app::Word32>}...};
    const std::size_t call = recorder::begin_call(id, spans, sizeof...(Fields));
    behave(fields...);
    return recorder::end_call(call, spans, sizeof...(Fields));
  }
};

template <class Behaviour = Nothing>
Recording<Behaviour> recording(std::string_view id, Behaviour behave = {}) {
  return {id, behave};
}

}  // namespace standin
