// The record and the script of the front-end's tests: one per process, in a
// shared library that the test program and every stand-in module link, so it
// survives the stand-ins' unloads. A stand-in writes what it was called with
// and what it left; the test says beforehand what each stand-in is to do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace recorder {

using Bytes = std::string;

// Bytes written into an argument at an offset.
struct Write {
  std::size_t offset;
  Bytes bytes;
};

// One argument of a recorded call: its bytes on entry and on return.
struct Arg {
  Bytes in;
  Bytes out;
  bool word;  // a 32-bit binary word, shown as a number
};

struct Entry {
  enum class Kind { load, call };
  Kind kind;
  std::string module;  // the identifier: "UTBUSY", "SCRRUN", "KSTP2239"
  std::vector<Arg> args;
  std::int32_t returned;
  std::string note;  // what the stand-in played, for the dump
};

// ---- what the stand-ins are to do ----

// One return of the screen-set manager: the event, its object and the end
// flag, and what the screen set leaves in the data and control blocks.
struct ScreenReturn {
  char event;
  std::string object;
  char end_flag = ' ';
  std::vector<Write> data;
  std::vector<Write> control;
  // Allocations are counted from this return on, until stop_counting().
  bool count_allocations = false;
};

// The registry's answer to one "I" call: "00000" with a path is the
// go-ahead, any other status a refusal.
struct RegistryAnswer {
  std::string status;
  std::string path;
};

// Written into argument `arg` (from 1) on every call of `module`.
struct ArgWrite {
  std::string module;
  std::size_t arg;
  Write write;
};

struct Script {
  // Played one per SCRRUN call; when they run out, SCRRUN returns no event
  // with END-FLAG "F", so a dialogue whose script is spent ends.
  std::deque<ScreenReturn> screen;
  // Used one per "I" call; when they run out the registry gives the go-ahead
  // with "PGMS\KST\" + TARGET-ID + ".DLL".
  std::deque<RegistryAnswer> registry;
  std::vector<ArgWrite> writes;
  std::map<std::string, std::int32_t, std::less<>> return_codes;  // 0 unless named
};

Script& script();

// ---- the record ----

const std::vector<Entry>& record();
// Empties the record and the script and stops counting.
void reset();
// One line per entry, see recorder.cpp for the format.
std::vector<std::string> lines();
std::string dump();
// A character field as a line shows it: "PRINCIPAL"+9.
std::string render_text(std::string_view bytes);

// ---- for the stand-ins ----

struct ArgSpan {
  void* data;
  std::size_t width;
  bool word;
};

void note_load(std::string_view module);
// Records the call with every argument's bytes on entry; gives its index.
std::size_t begin_call(std::string_view module, const ArgSpan* args, std::size_t count);
// Attaches a note to the call being served.
void note(std::string_view text);
// Applies the scripted writes, records the bytes on return and gives back
// the scripted return code.
std::int32_t end_call(std::size_t index, const ArgSpan* args, std::size_t count);
RegistryAnswer next_registry_answer(std::string_view target_id);
// Scripted bytes into a block of `width` bytes; a write that overruns it
// ends the test program.
void apply(const std::vector<Write>& writes, void* data, std::size_t width);

// ---- allocation count ----

// The test program's operator new reports every allocation here; only those
// made while counting and outside a stand-in are counted.
void note_allocation() noexcept;
void start_counting() noexcept;
std::size_t stop_counting() noexcept;

// Held by a stand-in for as long as it runs: the recorder's own allocations
// are not the front-end's.
class Pause {
 public:
  Pause() noexcept;
  ~Pause();
  Pause(const Pause&) = delete;
  Pause& operator=(const Pause&) = delete;
};

}  // namespace recorder
