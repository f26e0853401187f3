// How the project's own functions report a failure: a value, or the reason
// there is none, as one line of text for a person (UTF-8). Modules report
// theirs to each other in STATUS-CODE; this is for everything around them.
//
//   app::Result<Call> build_call(const Request&);
//   if (const auto call = build_call(r)) use(*call); else say(call.error());
//   return app::Failure{"the level must be one character"};
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace app {

struct Failure {
  std::string reason;
};

template <class T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Failure failure) : error_(std::move(failure.reason)) {}

  [[nodiscard]] explicit operator bool() const noexcept { return value_.has_value(); }
  [[nodiscard]] T& operator*() noexcept { return *value_; }
  [[nodiscard]] const T& operator*() const noexcept { return *value_; }
  [[nodiscard]] T* operator->() noexcept { return &*value_; }
  [[nodiscard]] const T* operator->() const noexcept { return &*value_; }
  // The reason, when there is no value.
  [[nodiscard]] const std::string& error() const noexcept { return error_; }

 private:
  std::optional<T> value_;
  std::string error_;
};

// Success with nothing to give, or the reason for a failure.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : ok_(false), error_(std::move(failure.reason)) {}

  [[nodiscard]] explicit operator bool() const noexcept { return ok_; }
  [[nodiscard]] const std::string& error() const noexcept { return error_; }

 private:
  bool ok_ = true;
  std::string error_;
};

}  // namespace app
