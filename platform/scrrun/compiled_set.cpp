// The compiled form's reader (compiled_format.h), and the set's reading
// from it or from its file.
#include "platform/scrrun/compiled_set.h"

#include <cereal/archives/binary.hpp>
#include <cereal/types/array.hpp>
#include <cereal/types/optional.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>
#include <cstdio>
#include <memory>
#include <sstream>

#include "platform/scrrun/compiled_format.h"

namespace scrrun {
namespace {

// Read through the C library: a file stream would build its locale for
// each file, which costs a start more than the rest of reading it.
std::optional<std::string> file_bytes(const std::string& path) {
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                             &std::fclose);
  if (!file) return std::nullopt;
  std::string bytes;
  char block[8192];
  while (const std::size_t read = std::fread(block, 1, sizeof block, file.get()))
    bytes.append(block, read);
  if (std::ferror(file.get())) return std::nullopt;
  return bytes;
}

}  // namespace

app::Result<std::string> compiled::set_text(const std::string& path) {
  std::optional<std::string> text = file_bytes(path);
  if (!text) return app::Failure{path + ": cannot read the screen set"};
  return std::move(*text);
}

std::optional<ScreenSet> from_compiled_form(std::string compiled, std::string_view text) {
  std::istringstream in(std::move(compiled));
  cereal::BinaryInputArchive archive(in);
  try {
    compiled::Format format{};
    std::uint64_t check = 0;
    archive(cereal::binary_data(format.data(), format.size()), check);
    if (std::string_view(format.data(), format.size()) != compiled::format ||
        check != compiled::check_of(in.view().substr(in.tellg())))
      return {};
    std::string made_from;
    archive(made_from);
    if (made_from != text) return {};
    ScreenSet set;
    archive(set);
    // Bytes left over were written by another loader than this one.
    if (in.peek() != std::istringstream::traits_type::eof()) return {};
    return set;
  } catch (const std::exception&) {  // a form cut short, or of another loader's layout
    return {};
  }
}

app::Result<ScreenSet> load_screen_set(const std::string& path) {
  const app::Result<std::string> text = compiled::set_text(path);
  if (!text) return app::Failure{text.error()};
  if (std::optional<std::string> compiled = file_bytes(path + std::string(compiled_ending)))
    if (std::optional<ScreenSet> set = from_compiled_form(std::move(*compiled), *text))
      return std::move(*set);
  return parse_screen_set(*text, path);
}

}  // namespace scrrun
