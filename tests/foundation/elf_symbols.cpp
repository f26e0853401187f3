#include "elf_symbols.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace foundation {
namespace {

template <class T>
bool read_at(const std::vector<char>& image, std::size_t offset, T& out) {
  if (offset > image.size() || image.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, image.data() + offset, sizeof(T));
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> defined_dynamic_symbols(const std::string& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  std::vector<char> image(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(image.data(), static_cast<std::streamsize>(image.size()));
  if (!in) return std::nullopt;
  Elf64_Ehdr header;
  if (!read_at(image, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64)
    return std::nullopt;

  const auto section = [&](std::size_t i, Elf64_Shdr& out) {
    return read_at(image, header.e_shoff + i * header.e_shentsize, out);
  };
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr symbols, names;
    if (!section(i, symbols) || symbols.sh_type != SHT_DYNSYM) continue;
    if (!section(symbols.sh_link, names) || names.sh_offset > image.size() ||
        image.size() - names.sh_offset < names.sh_size)
      return std::nullopt;
    std::vector<std::string> defined;
    // Symbol 0 is the reserved null symbol.
    for (std::size_t k = 1; k < symbols.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym sym;
      if (!read_at(image, symbols.sh_offset + k * sizeof(Elf64_Sym), sym)) return std::nullopt;
      if (sym.st_shndx == SHN_UNDEF || sym.st_name >= names.sh_size) continue;
      const char* name = image.data() + names.sh_offset + sym.st_name;
      defined.emplace_back(name, strnlen(name, names.sh_size - sym.st_name));
    }
    return defined;
  }
  return std::nullopt;
}

}  // namespace foundation
