// LSTP0870: builds its option tables on the first call after a load and
// keeps them for as long as it stays loaded.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "modcall/module_storage.h"
#include "modcall/outside/lstp0870.h"

namespace catalogue {
namespace {

using app::Chars;
using app::Digits;
using outside::Lstp0870;
using outside::OptionList;

struct OptionEntry {
  Chars<55> description;
  Chars<1> separator;
};
struct ProgramEntry {
  Chars<8> program;
  Digits<1> level;
  Chars<1> separator;  // never handed out
};

constexpr std::size_t table_size = 99;

struct Fields {
  Chars<1> loaded_flag;
  Chars<1> list_separator;
  Digits<2> table_count;
  Digits<3> search_index;
  // The list is handed out by one copy of this table; on a cache line the
  // copy runs at full speed into any list that lies on an 8-byte boundary.
  alignas(64) OptionEntry option_table[table_size];
  ProgramEntry program_table[table_size];
  modcall::ReturnCode return_code;

  void start_values() {
    list_separator.bytes[0] = '\x0A';
    return_code = 0;
  }
};
static_assert(sizeof(Fields::option_table) == sizeof(OptionList),
              "the option table is handed out as the list");

struct Option {
  const char* description;
  const char* program;
};

// Windows-1252 text, in ascending order of description.
constexpr Option options[] = {
    {"Arquivos Externos Associados ao N\xFAmero de S\xE9rie", "KSTP2231"},
    {"Chamadas por N\xFAmero de S\xE9rie", "KSTP2232"},
    {"Dados Gerais do N\xFAmero de S\xE9rie", "KSTP2233"},
    {"Garantia Extendida do N\xFAmero de S\xE9rie", "KSTP2234"},
    {"Geral do Cliente do N\xFAmero de S\xE9rie", "KSTP2235"},
    {"Observa\xE7\xE3o do N\xFAmero de S\xE9rie do Produto", "KSTP2236"},
    {"Rastreabilidade do N\xFAmero de S\xE9rie Explodido", "KSTP2237"},
    {"Rastreabilidade do N\xFAmero de S\xE9rie Implodido", "KSTP2238"},
    {"Status do N\xFAmero de S\xE9rie", "KSTP2239"},
};
constexpr char option_level = 9;

modcall::ModuleStorage<Fields> storage;

struct Params {
  Chars<1>& function_code;
  Digits<2>& option_no;
  Chars<55>& option_text;
  Chars<8>& program;
  Digits<1>& level;
  Digits<2>& count;
  OptionList& list;
};

void clear_step(Fields& f) {
  f.table_count.set(0);
  f.search_index.set(0);
  for (auto& e : f.option_table) app::fill_spaces(e);
  for (auto& e : f.program_table) {
    e.program.clear();
    e.level.set(0);
    e.separator.clear();
  }
}

void load_step(Fields& f) {
  std::size_t n = 0;
  for (const auto& o : options) {
    f.option_table[n].description.set(o.description);
    f.program_table[n].program.set(o.program);
    f.program_table[n].level.set(option_level);
    f.option_table[n].separator = f.list_separator;
    f.program_table[n].separator = f.list_separator;
    ++n;
  }
  f.table_count.set(n);
}

void hand_out_list(const Fields& f, Params& p) {
  std::memcpy(&p.list, f.option_table, sizeof p.list);
}

void hand_out_first(const Fields& f, Params& p) {
  p.program = f.program_table[0].program;
  p.level = f.program_table[0].level;
}

// The caller's text for a find, its first 8 bytes held as one word: most
// entries differ from it there, and the rest is compared only where they do
// not.
struct Sought {
  const Chars<55>& text;
  std::uint64_t head;

  explicit Sought(const Chars<55>& t) noexcept : text(t), head(head_of(t)) {}
  static std::uint64_t head_of(const Chars<55>& t) noexcept {
    std::uint64_t w;
    std::memcpy(&w, t.bytes, sizeof w);
    return w;
  }
};

// Bytes 0 to 54 of an entry against the caller's text: both are 55 bytes
// wide, so this is a plain byte compare with no padding to consider.
bool describes(const OptionEntry& e, const Sought& sought) {
  static_assert(sizeof e.description == sizeof sought.text);
  constexpr std::size_t head = sizeof sought.head;
  return Sought::head_of(e.description) == sought.head &&
         std::memcmp(e.description.bytes + head, sought.text.bytes + head,
                     sizeof sought.text - head) == 0;
}

// SEARCH-INDEX for every value the walk can end on, 0 to one past the table.
constexpr auto index_digits = [] {
  std::array<Digits<3>, table_size + 2> digits{};
  for (std::size_t n = 0; n < digits.size(); ++n) digits[n].set(n);
  return digits;
}();

void hand_out_found(const Fields& f, Params& p, std::size_t i) {
  std::memcpy(p.option_no.bytes, f.search_index.bytes + 1, 2);
  p.program = f.program_table[i].program;
  p.level = f.program_table[i].level;
}

// SEARCH-INDEX walks from 1 while it is within TABLE-COUNT and within the
// table. The walk counts in a plain number and writes the digits once, with
// the value it ends on: the entry found, or one past the last one examined.
// TABLE-COUNT holds digits from the first call on, so its value orders as
// its digits do.
void find_step(Fields& f, Params& p) {
  const std::size_t last = std::min<std::size_t>(f.table_count.value(), table_size);
  const Sought sought(p.option_text);
  std::size_t n = 1;
  while (n <= last && !describes(f.option_table[n - 1], sought)) ++n;
  f.search_index = index_digits[n];
  if (n <= last) hand_out_found(f, p, n - 1);
}

void first_call(Fields& f, Params& p) {
  clear_step(f);
  f.loaded_flag.set("1");
  load_step(f);
  hand_out_list(f, p);
  p.count = f.table_count;
  p.option_text.clear();
  hand_out_first(f, p);
}

// Any other function code does nothing.
void by_function(Fields& f, Params& p) {
  const auto& code = p.function_code;
  if (code.equals(Lstp0870::rebuild)) {
    clear_step(f);
    load_step(f);
    p.count = f.table_count;
    hand_out_list(f, p);
  } else if (code.equals(Lstp0870::list)) {
    p.option_text.clear();
    hand_out_list(f, p);
    p.count = f.table_count;
    hand_out_first(f, p);
  } else if (code.equals(Lstp0870::find) || code.equals(Lstp0870::find_too)) {
    find_step(f, p);
  }
}

// Parameters 3 and 9 to 14 are declared and never touched.
modcall::ReturnCode serve(Chars<1>& function_code, Digits<2>& option_no, Chars<8>&,
                          Chars<55>& option_text, Chars<8>& program, Digits<1>& level,
                          Digits<2>& count, OptionList& list, app::StatusCode&, Chars<2>&,
                          Chars<8>&, Chars<15>&, app::CtxWord&, app::CtxWord&) {
  Fields& f = storage.on_entry();
  Params p{function_code, option_no, option_text, program, level, count, list};
  if (!f.loaded_flag.equals("1"))
    first_call(f, p);
  else
    by_function(f, p);
  return f.return_code;
}

}  // namespace
}  // namespace catalogue

MODCALL_SERVE(LSTP0870, 14, outside::Lstp0870, catalogue::serve)
