// The compiled form in cereal's binary archive: its format, a check of the
// bytes after it, then the text it was made from and the set. cereal takes
// each length it reads as it is and allocates that much, so the bytes are
// checked whole before it reads any of them: a damaged form is passed over
// rather than read.
#include "platform/scrrun/compiled_set.h"

#include <array>
#include <cereal/archives/binary.hpp>
#include <cereal/types/array.hpp>
#include <cereal/types/optional.hpp>
#include <cereal/types/string.hpp>
#include <cereal/types/vector.hpp>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace scrrun {
namespace {

// The format of a form: the digest of the sources that lay it out (the
// set's parts with their serialize, and this writer and reader), which the
// build computes, so that a form written by a loader built from other
// sources is never read, and no number has to be remembered to be raised.
constexpr std::string_view compiled_format = SCREEN_SET_FORMAT;
using Format = std::array<char, compiled_format.size()>;

std::uint64_t check_of(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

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

app::Result<std::string> set_text(const std::string& path) {
  std::optional<std::string> text = file_bytes(path);
  if (!text) return app::Failure{path + ": cannot read the screen set"};
  return std::move(*text);
}

}  // namespace

std::string compiled_form(const ScreenSet& set, std::string_view text) {
  std::ostringstream checked;
  cereal::BinaryOutputArchive{checked}(std::string(text), set);
  const std::string bytes = std::move(checked).str();
  std::ostringstream form;
  cereal::BinaryOutputArchive{form}(
      cereal::binary_data(compiled_format.data(), compiled_format.size()), check_of(bytes),
      cereal::binary_data(bytes.data(), bytes.size()));
  return std::move(form).str();
}

std::optional<ScreenSet> from_compiled_form(std::string compiled, std::string_view text) {
  std::istringstream in(std::move(compiled));
  cereal::BinaryInputArchive archive(in);
  try {
    Format format{};
    std::uint64_t check = 0;
    archive(cereal::binary_data(format.data(), format.size()), check);
    if (std::string_view(format.data(), format.size()) != compiled_format ||
        check != check_of(in.view().substr(in.tellg())))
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
  const app::Result<std::string> text = set_text(path);
  if (!text) return app::Failure{text.error()};
  if (std::optional<std::string> compiled = file_bytes(path + std::string(compiled_ending)))
    if (std::optional<ScreenSet> set = from_compiled_form(std::move(*compiled), *text))
      return std::move(*set);
  return parse_screen_set(*text, path);
}

app::Result<> compile_screen_set(const std::string& set_path, const std::string& compiled_path) {
  const app::Result<std::string> text = set_text(set_path);
  if (!text) return app::Failure{text.error()};
  const app::Result<ScreenSet> set = parse_screen_set(*text, set_path);
  if (!set) return app::Failure{set.error()};
  // Written whole under another name first, so that a build cut short leaves
  // no form half written.
  const std::string part = compiled_path + ".part";
  std::ofstream out(part, std::ios::binary);
  out << compiled_form(*set, *text);
  out.close();
  if (!out || std::rename(part.c_str(), compiled_path.c_str()) != 0)
    return app::Failure{compiled_path + ": cannot write the compiled form"};
  return {};
}

}  // namespace scrrun
