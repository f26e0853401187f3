// The catalogue LSTP0870, loaded once and called with fuzzed fields, against
// a model of its rules. Each field is its own allocation of exactly its
// width, so that a write past one is caught, and every field the rules do
// not name must come back as it went in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "modcall/cp1252.h"
#include "modcall/module_call.h"
#include "modcall/outside/lstp0870.h"
#include "tests/support/options.h"

namespace {

using outside::Lstp0870;

// The widths of the fourteen fields, in order.
constexpr std::size_t widths[] = {1, 2, 8, 55, 8, 1, 2, outside::option_line_width * 99,
                                  5, 2, 8, 15, 4, 4};
constexpr std::size_t count = std::size(widths);
enum Field { function, option_no, caller, text, program, level, lines, list };

std::string padded(std::string_view s, std::size_t width) {
  std::string out(s);
  out.resize(width, ' ');
  return out;
}

// The nine descriptions in Windows-1252, as the catalogue holds them.
std::vector<std::string> descriptions() {
  std::vector<std::string> d;
  for (const auto& o : expected::options) d.push_back(padded(*cp1252::from_utf8(o.text), 55));
  return d;
}

std::string option_list() {
  std::string l;
  for (const auto& d : descriptions()) l += d + '\x0A';
  return padded(l, outside::option_line_width * 99);
}

modcall::CallTableEntry entry{};

modcall::ReturnCode call(std::vector<std::vector<unsigned char>>& f) {
  const auto at = [&]<class T>(std::size_t i) -> T& { return *reinterpret_cast<T*>(f[i].data()); };
  return Lstp0870::call(entry, at.operator()<app::Chars<1>>(0), at.operator()<app::Digits<2>>(1),
                        at.operator()<app::Chars<8>>(2), at.operator()<app::Chars<55>>(3),
                        at.operator()<app::Chars<8>>(4), at.operator()<app::Digits<1>>(5),
                        at.operator()<app::Digits<2>>(6), at.operator()<outside::OptionList>(7),
                        at.operator()<app::StatusCode>(8), at.operator()<app::Chars<2>>(9),
                        at.operator()<app::Chars<8>>(10), at.operator()<app::Chars<15>>(11),
                        at.operator()<app::CtxWord>(12), at.operator()<app::CtxWord>(13));
}

void set(std::vector<unsigned char>& field, std::string_view s) {
  std::memcpy(field.data(), s.data(), field.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  modcall::set_module_root(APP_MODULE_TREE);
  // The first call after the load builds the tables whatever it is asked.
  std::vector<std::vector<unsigned char>> f;
  for (const std::size_t w : widths) f.emplace_back(w, ' ');
  return call(f);
}

// Byte 0 is the function code, the next 55 OPTION-TEXT; whatever follows
// fills the other fields, and a short input leaves spaces.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::string> known = descriptions();
  static const std::string table = option_list();
  std::vector<std::vector<unsigned char>> f(count);
  std::size_t next = 0;
  const auto take = [&](std::size_t i) {
    f[i].assign(widths[i], ' ');
    for (std::size_t k = 0; k < widths[i] && next < size; ++k) f[i][k] = data[next++];
  };
  take(function);
  take(text);
  for (std::size_t i = 0; i < count; ++i)
    if (i != function && i != text) take(i);
  auto expected = f;

  const char code = static_cast<char>(f[function][0]);
  const std::string option_text(f[text].begin(), f[text].end());
  if (code == 'R') {
    set(expected[lines], "09");
    set(expected[list], table);
  } else if (code == ' ') {
    set(expected[text], std::string(55, ' '));
    set(expected[list], table);
    set(expected[lines], "09");
    set(expected[program], "KSTP2231");
    set(expected[level], "9");
  } else if (code == 'C' || code == 'D') {
    for (std::size_t i = 0; i < known.size(); ++i) {
      if (option_text == known[i]) {
        set(expected[option_no], "0" + std::to_string(i + 1));
        set(expected[program], expected::options[i].program);
        set(expected[level], "9");
        break;
      }
    }
  }
  if (call(f) != 0) std::abort();
  for (std::size_t i = 0; i < count; ++i)
    if (f[i] != expected[i]) std::abort();
  return 0;
}
