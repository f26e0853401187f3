/*
 * Loads an ELF file whole into memory and walks its section headers, either to list the dynamic
 * symbols it defines or to read the parameter count kept in a MODCALL note. Headers, symbols and
 * notes are copied out through one bounds-checked read, and both queries give nothing when the
 * file is not 64-bit ELF or holds no such table or note.
 */
#include "elf_symbols.h"

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace foundation {
namespace {

template <class T>
bool read_at(const std::vector<char>& image, std::size_t offset, T& out) {
  // Testing the offset first keeps the subtraction from wrapping. The copy below also allows for
  // structures at unaligned offsets.
  if (offset > image.size() || image.size() - offset < sizeof(T)) return false;
  std::memcpy(&out, image.data() + offset, sizeof(T));
  return true;
}

// The file's bytes and its header; nothing unless it is a 64-bit ELF file.
std::optional<std::vector<char>> elf_image(const std::string& file, Elf64_Ehdr& header) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  // When the file did not open, tellg gives -1; clamped to 0 it makes an empty buffer, and the
  // failed stream is caught after the read.
  std::vector<char> image(static_cast<std::size_t>(std::max<std::streamoff>(in.tellg(), 0)));
  in.seekg(0);
  in.read(image.data(), static_cast<std::streamsize>(image.size()));
  if (!in) return std::nullopt;
  if (!read_at(image, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS64)
    return std::nullopt;
  return image;
}

}  // namespace

std::optional<std::vector<std::string>> defined_dynamic_symbols(const std::string& file) {
  Elf64_Ehdr header;
  const auto read = elf_image(file, header);
  if (!read) return std::nullopt;
  const std::vector<char>& image = *read;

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
      // The length stops at the end of the string table, so a name without a terminator is cut
      // there.
      defined.emplace_back(name, strnlen(name, names.sh_size - sym.st_name));
    }
    return defined;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> declared_parameter_count(const std::string& file) {
  Elf64_Ehdr header;
  const auto read = elf_image(file, header);
  if (!read) return std::nullopt;
  const std::vector<char>& image = *read;
  for (std::size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr notes;
    if (!read_at(image, header.e_shoff + i * header.e_shentsize, notes) ||
        notes.sh_type != SHT_NOTE)
      continue;
    for (std::size_t at = notes.sh_offset;
         at + sizeof(Elf64_Nhdr) <= notes.sh_offset + notes.sh_size;) {
      Elf64_Nhdr note;
      if (!read_at(image, at, note)) break;
      const std::size_t name = at + sizeof note;
      // Names are padded to four bytes: lengths 5 and 8 both put the descriptor 8 bytes on.
      const std::size_t desc = name + (note.n_namesz + 3) / 4 * 4;
      std::uint32_t count;
      // The 8 counts the null that ends MODCALL. With that length, desc lying within the image
      // means the name does too, which memcmp relies on.
      if (note.n_type == 1 && note.n_namesz == 8 && desc <= image.size() &&
          std::memcmp(image.data() + name, "MODCALL", 8) == 0 && read_at(image, desc, count))
        return count;
      at = desc + (note.n_descsz + 3) / 4 * 4;
    }
  }
  return std::nullopt;
}

}  // namespace foundation
