// What the writer of a compiled form (the build's) and its reader (SCRRUN's)
// share: the form in cereal's binary archive, its format, a check of the
// set's bytes, the text it was made from (its size and its bytes), then the
// set. cereal takes each length it reads as it is and allocates that much,
// so the reader checks the set's bytes whole before it reads any of them: a
// damaged form is passed over rather than read. The text is not in the
// check, as the reader compares it with the file's byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "modcall/result.h"

namespace scrrun::compiled {

// The format of a form: the digest of the sources that lay it out (the
// set's parts with their serialize, and this writer and reader), which the
// build computes, so that a form written by a loader built from other
// sources is never read, and no number has to be remembered to be raised.
inline constexpr std::string_view format = SCREEN_SET_FORMAT;
using Format = std::array<char, format.size()>;

inline std::uint64_t check_of(std::string_view bytes) {
  return std::hash<std::string_view>{}(bytes);
}

// A file's bytes, read whole into a buffer of the file's size that nothing
// writes before the file does, as a string would be filled with zeros
// first. It is taken from operator new as a string's bytes are, so that a
// start binds no more of the C++ library for it.
class FileBytes {
 public:
  struct Release {
    std::size_t room;
    void operator()(char* bytes) const { std::allocator<char>{}.deallocate(bytes, room); }
  };
  using Buffer = std::unique_ptr<char, Release>;
  [[nodiscard]] static Buffer buffer(std::size_t room) {
    return Buffer(std::allocator<char>{}.allocate(room), Release{room});
  }

  FileBytes(Buffer bytes, std::size_t size) : bytes_(std::move(bytes)), size_(size) {}
  [[nodiscard]] std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  Buffer bytes_;
  std::size_t size_;
};

// The file's bytes; nothing when it cannot be opened or read.
[[nodiscard]] std::optional<FileBytes> file_bytes(const std::string& path);

// The text of the set's file, or the line that says it cannot be read.
[[nodiscard]] app::Result<FileBytes> set_text(const std::string& path);

}  // namespace scrrun::compiled
