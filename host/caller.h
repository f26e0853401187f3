// The application's part in a call of the query window: the common area
// and the two context words it hands to KSTP2210.
#pragma once

#include <optional>
#include <string>

#include "modcall/common_area.h"
#include "modcall/result.h"

namespace host {

// What the person running the window asks for; texts in UTF-8.
struct Request {
  std::optional<std::string> serial;  // opens the window on this number
  std::string level = "1";            // CA-LEVEL, one character
  bool continue_set = false;          // continue the screen set, not start it anew

  bool operator==(const Request&) const = default;
};

struct Call {
  app::CommonArea area;
  app::CtxWord ctx_word_1;
  app::CtxWord ctx_word_2;
};

// The call for a request, or the reason the request cannot be made.
[[nodiscard]] app::Result<Call> build_call(const Request& request);

}  // namespace host
