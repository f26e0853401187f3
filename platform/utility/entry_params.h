// A stand-in's entry receives one pointer per field; these bind them to the
// field types its interface in outside/ declares, so that the stand-in reads
// every argument at the width its callers pass.
#pragma once

#include <tuple>

#include "common/field.h"
#include "common/module_call.h"

namespace platform {

template <class Params>
struct FieldBinder;

template <app::Record... Fields>
struct FieldBinder<std::tuple<Fields...>> {
  template <class... Args>
  requires(sizeof...(Args) == sizeof...(Fields)) static std::tuple<Fields&...> bind(Args*... args) {
    return {*static_cast<Fields*>(args)...};
  }
};

// The entry's arguments as references to the interface's fields, in order:
// `auto [a, b] = bind_params<outside::Utnotice>(p1, p2);`
template <class Interface, class... Args>
auto bind_params(Args*... args) {
  return FieldBinder<typename Interface::Params>::bind(args...);
}

}  // namespace platform
