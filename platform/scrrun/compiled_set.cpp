// The compiled form's reader (compiled_format.h), and the set's reading
// from it or from its file.
#include "platform/scrrun/compiled_set.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/scrrun/cereal_archive.h"
#include "platform/scrrun/compiled_format.h"

namespace scrrun {
namespace {

// cereal's binary archive read from the form's bytes where they lie, in
// place of BinaryInputArchive over a stream of them, which takes a virtual
// call and a loop for every field; each part is read as the binary archive
// reads it (the overloads below are its own). Bytes asked for past the end
// read as zeros and leave the archive cut short, which its reader asks
// about: nothing is thrown.
class FormArchive : public cereal::InputArchive<FormArchive, cereal::AllowEmptyClassElision> {
 public:
  explicit FormArchive(std::string_view bytes) : InputArchive(this), rest_(bytes) {}

  void loadBinary(void* data, std::size_t size) {
    if (size > rest_.size()) {
      cut_short_ = true;
      std::memset(data, 0, size);
      return;
    }
    std::memcpy(data, rest_.data(), size);
    rest_.remove_prefix(size);
  }
  // The next `size` bytes as they lie.
  [[nodiscard]] std::string_view take(std::size_t size) {
    if (size > rest_.size()) {
      cut_short_ = true;
      return {};
    }
    const std::string_view taken = rest_.substr(0, size);
    rest_.remove_prefix(size);
    return taken;
  }

  [[nodiscard]] std::string_view rest() const { return rest_; }
  [[nodiscard]] bool cut_short() const { return cut_short_; }

 private:
  std::string_view rest_;
  bool cut_short_ = false;
};

template <class T>
std::enable_if_t<std::is_arithmetic_v<T>> CEREAL_LOAD_FUNCTION_NAME(FormArchive& a, T& t) {
  a.loadBinary(std::addressof(t), sizeof t);
}

template <class T>
void CEREAL_SERIALIZE_FUNCTION_NAME(FormArchive& a, cereal::NameValuePair<T>& t) {
  a(t.value);
}

template <class T>
void CEREAL_SERIALIZE_FUNCTION_NAME(FormArchive& a, cereal::SizeTag<T>& t) {
  a(t.size);
}

template <class T>
void CEREAL_LOAD_FUNCTION_NAME(FormArchive& a, cereal::BinaryData<T>& t) {
  a.loadBinary(t.data, static_cast<std::size_t>(t.size));
}

}  // namespace
}  // namespace scrrun

// What cereal pairs the archive with, to tell which save goes with a load.
template <>
struct cereal::traits::detail::get_output_from_input<scrrun::FormArchive> {
  using type = BinaryOutputArchive;
};

namespace scrrun {
namespace {

// Read to its end, in one read of the size the file has when nothing is
// added to it meanwhile; a file that grows as it is read is read to where
// it ends then.
std::optional<compiled::FileBytes> bytes_of_open_file(int fd) {
  using compiled::FileBytes;
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::nullopt;
  FileBytes::Buffer bytes = FileBytes::buffer(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    const std::size_t room = bytes.get_deleter().room;
    if (filled == room) {
      FileBytes::Buffer more = FileBytes::buffer(room * 2);
      std::memcpy(more.get(), bytes.get(), filled);
      bytes = std::move(more);
      continue;
    }
    const ssize_t read = ::read(fd, bytes.get() + filled, room - filled);
    if (read < 0) {
      if (errno == EINTR) continue;  // a signal came first: nothing was read
      return std::nullopt;
    }
    if (read == 0) return FileBytes(std::move(bytes), filled);
    filled += static_cast<std::size_t>(read);
  }
}

}  // namespace

// By the system's own calls: a file stream would build its locale for each
// file, and the C library's stream adds a buffer of its own and a copy out
// of it.
std::optional<compiled::FileBytes> compiled::file_bytes(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<FileBytes> bytes = bytes_of_open_file(fd);
  ::close(fd);
  return bytes;
}

app::Result<compiled::FileBytes> compiled::set_text(const std::string& path) {
  std::optional<FileBytes> text = file_bytes(path);
  if (!text) return app::Failure{path + ": cannot read the screen set"};
  return std::move(*text);
}

std::optional<ScreenSet> from_compiled_form(std::string_view compiled, std::string_view text) {
  FormArchive archive(compiled);
  compiled::Format format{};
  std::uint64_t check = 0;
  cereal::size_type made_from = 0;
  archive(cereal::binary_data(format.data(), format.size()), check,
          cereal::make_size_tag(made_from));
  if (archive.cut_short() || std::string_view(format.data(), format.size()) != compiled::format)
    return {};
  const std::string_view made_from_text = archive.take(made_from);
  if (archive.cut_short() || made_from_text != text || check != compiled::check_of(archive.rest()))
    return {};
  // The bytes checked are the writer's own: what is read of them from here
  // on is what it wrote.
  ScreenSet set;
  archive(set);
  // Bytes left over were written by another loader than this one.
  if (!archive.rest().empty()) return {};
  return set;
}

app::Result<ScreenSet> load_screen_set(const std::string& path) {
  const app::Result<compiled::FileBytes> text = compiled::set_text(path);
  if (!text) return app::Failure{text.error()};
  if (const auto compiled = compiled::file_bytes(path + std::string(compiled_ending)))
    if (std::optional<ScreenSet> set = from_compiled_form(compiled->view(), text->view()))
      return std::move(*set);
  return parse_screen_set(text->view(), path);
}

}  // namespace scrrun
