#include "harness/recorder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "modcall/cp1252.h"

namespace recorder {
namespace {

Script the_script;
std::vector<Entry> the_record;

bool counting = false;
int paused = 0;
std::size_t allocations = 0;

// Records wider than this are shown by their width only; tests look at
// their bytes.
constexpr std::size_t widest_shown = 100;

std::string render_word(std::string_view bytes) {
  std::uint32_t u = 0;
  for (std::size_t i = 0; i < 4; ++i)
    u |= std::uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return "#" + std::to_string(static_cast<std::int32_t>(u));
}

std::string render(const Arg& arg, std::string_view bytes) {
  if (arg.word) return render_word(bytes);
  if (bytes.size() > widest_shown) return "[" + std::to_string(bytes.size()) + " bytes]";
  return render_text(bytes);
}

// MODULE(in, in, ...) -> n:out ... rc=N {note}; only the narrow arguments
// that changed are shown after the arrow.
std::string line_of(const Entry& e) {
  if (e.kind == Entry::Kind::load) return "load " + e.module;
  std::string line = e.module + "(";
  for (std::size_t i = 0; i < e.args.size(); ++i) {
    if (i > 0) line += ", ";
    line += render(e.args[i], e.args[i].in);
  }
  line += ")";
  std::string changed;
  for (std::size_t i = 0; i < e.args.size(); ++i) {
    const Arg& a = e.args[i];
    if (a.out != a.in && a.out.size() <= widest_shown)
      changed += " " + std::to_string(i + 1) + ":" + render(a, a.out);
  }
  if (!changed.empty()) line += " ->" + changed;
  if (e.returned != 0) line += " rc=" + std::to_string(e.returned);
  if (!e.note.empty()) line += " {" + e.note + "}";
  return line;
}

}  // namespace

// A character field as Windows-1252 text in quotes, its trailing spaces as a
// count: "PRINCIPAL"+9. Bytes with no printable character, and the quote and
// '<' themselves, are shown as <hex>, so the rendering stays one to one.
std::string render_text(std::string_view bytes) {
  std::size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == ' ') --end;
  std::string out = "\"";
  for (const char b : bytes.substr(0, end)) {
    const auto byte = static_cast<unsigned char>(b);
    const auto c = cp1252::printable(byte);
    if (c && b != '"' && b != '<') {
      cp1252::append_utf8(out, *c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", byte);
      out += hex;
    }
  }
  out += '"';
  if (end < bytes.size()) out += "+" + std::to_string(bytes.size() - end);
  return out;
}

Script& script() { return the_script; }
const std::vector<Entry>& record() { return the_record; }

void reset() {
  the_script = {};
  the_record.clear();
  counting = false;
  allocations = 0;
}

std::vector<std::string> lines() {
  std::vector<std::string> out;
  for (const Entry& e : the_record) out.push_back(line_of(e));
  return out;
}

std::string dump() {
  std::string out;
  for (const std::string& line : lines()) out += line + "\n";
  return out;
}

void note_load(std::string_view module) {
  the_record.push_back({Entry::Kind::load, std::string(module), {}, 0, {}});
}

std::size_t begin_call(std::string_view module, const ArgSpan* args, std::size_t count) {
  Entry e{Entry::Kind::call, std::string(module), {}, 0, {}};
  for (std::size_t i = 0; i < count; ++i)
    e.args.push_back(
        {Bytes(static_cast<const char*>(args[i].data), args[i].width), {}, args[i].word});
  the_record.push_back(std::move(e));
  return the_record.size() - 1;
}

void note(std::string_view text) { the_record.back().note = text; }

std::int32_t end_call(std::size_t index, const ArgSpan* args, std::size_t count) {
  Entry& e = the_record[index];
  for (const ArgWrite& w : the_script.writes)
    if (w.module == e.module && w.arg >= 1 && w.arg <= count)
      apply({w.write}, args[w.arg - 1].data, args[w.arg - 1].width);
  for (std::size_t i = 0; i < count; ++i)
    e.args[i].out.assign(static_cast<const char*>(args[i].data), args[i].width);
  const auto rc = the_script.return_codes.find(e.module);
  e.returned = rc == the_script.return_codes.end() ? 0 : rc->second;
  return e.returned;
}

RegistryAnswer next_registry_answer(std::string_view target_id) {
  if (the_script.registry.empty()) {
    while (!target_id.empty() && target_id.back() == ' ') target_id.remove_suffix(1);
    return {"00000", "PGMS\\KST\\" + std::string(target_id) + ".DLL"};
  }
  RegistryAnswer answer = std::move(the_script.registry.front());
  the_script.registry.pop_front();
  return answer;
}

void apply(const std::vector<Write>& writes, void* data, std::size_t width) {
  for (const Write& w : writes) {
    if (w.offset + w.bytes.size() > width) {
      std::fprintf(stderr, "recorder: %zu bytes written at %zu overrun a block of %zu\n",
                   w.bytes.size(), w.offset, width);
      std::abort();
    }
    std::memcpy(static_cast<char*>(data) + w.offset, w.bytes.data(), w.bytes.size());
  }
}

void note_allocation() noexcept {
  if (counting && paused == 0) ++allocations;
}

void start_counting() noexcept {
  allocations = 0;
  counting = true;
}

std::size_t stop_counting() noexcept {
  counting = false;
  return allocations;
}

Pause::Pause() noexcept { ++paused; }
Pause::~Pause() { --paused; }

}  // namespace recorder
