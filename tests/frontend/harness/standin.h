// The body of every recording stand-in: the fields come from the module's
// typed interface in outside/, so a stand-in and the front-end cannot
// disagree on a width. Included once per stand-in module.
#pragma once

#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "common/field.h"
#include "common/module_call.h"
#include "harness/recorder.h"

namespace standin {

template <class Interface>
using Params = typename Interface::Params;

struct Nothing {
  void operator()(auto&...) const noexcept {}
};

namespace {

// Zero in every fresh load of the stand-in's file, so the first call after
// a load or reload records the load.
bool loaded;

template <class Tuple, class Behaviour, std::size_t... I>
int serve_fields(std::string_view id, void* const* args, Behaviour& behave,
                 std::index_sequence<I...>) {
  const recorder::Pause pause;
  if (!loaded) {
    loaded = true;
    recorder::note_load(id);
  }
  const recorder::ArgSpan spans[] = {
      {args[I], sizeof(std::tuple_element_t<I, Tuple>),
       std::is_same_v<std::tuple_element_t<I, Tuple>, app::Word32>}...};
  const std::size_t call = recorder::begin_call(id, spans, sizeof...(I));
  behave(*static_cast<std::tuple_element_t<I, Tuple>*>(args[I])...);
  return recorder::end_call(call, spans, sizeof...(I));
}

}  // namespace

// Records the call, does what the stand-in does, applies the test's
// scripted writes and gives back the test's return code.
template <class Interface, std::size_t N, class Behaviour = Nothing>
int serve(std::string_view id, void* const (&args)[N], Behaviour behave = {}) {
  using P = Params<Interface>;
  static_assert(std::tuple_size_v<P> == N, "the entry takes one pointer per declared field");
  return serve_fields<P>(id, args, behave, std::make_index_sequence<N>{});
}

}  // namespace standin
