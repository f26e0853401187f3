// Reads fixed-size values from a stretch of bytes front to back, never past
// its end: for data another file laid out, such as a module's notes.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

namespace modcall {

class ByteReader {
 public:
  using Bytes = std::span<const unsigned char>;

  explicit ByteReader(Bytes bytes) noexcept : rest_(bytes) {}

  [[nodiscard]] std::size_t left() const noexcept { return rest_.size(); }

  // The next sizeof(T) bytes as a T; nothing, and nothing taken, when fewer
  // are left.
  template <class T>
  [[nodiscard]] std::optional<T> read() noexcept {
    static_assert(std::is_trivially_copyable_v<T>);
    const auto bytes = take(sizeof(T));
    if (!bytes) return std::nullopt;
    T value;
    std::memcpy(&value, bytes->data(), sizeof value);
    return value;
  }

  // The next `n` bytes; nothing, and nothing taken, when fewer are left.
  [[nodiscard]] std::optional<Bytes> take(std::size_t n) noexcept {
    if (n > rest_.size()) return std::nullopt;
    const Bytes taken = rest_.first(n);
    rest_ = rest_.subspan(n);
    return taken;
  }

 private:
  Bytes rest_;
};

}  // namespace modcall
