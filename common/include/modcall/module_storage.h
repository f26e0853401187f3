// A module's own storage. It lives in the module file's zero-filled data, so
// every load of the file starts it afresh; the module's entry asks for it on
// every call, and the first call after a load sets every byte to a space and
// then writes the module's start values.
#pragma once

#include <cstring>
#include <type_traits>

namespace modcall {

// Fields: a record of the module's fields with a member function
// `start_values()` that writes what the module's start state requires on
// top of the spaces.
template <class Fields>
class ModuleStorage {
  static_assert(std::is_trivial_v<Fields> && std::is_standard_layout_v<Fields>,
                "module storage must be plain bytes");

 public:
  Fields& on_entry() noexcept {
    if (!started_) {
      std::memset(&fields_, ' ', sizeof fields_);
      fields_.start_values();
      started_ = true;
    }
    return fields_;
  }

 private:
  bool started_;
  Fields fields_;
};

}  // namespace modcall
