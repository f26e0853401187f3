// What the parts of the module-call run-time share among themselves: the
// roots and the names mapped under them, the registry of loaded modules,
// the COBOL guest and the trace. Not installed; modules see module_call.h.
#pragma once

#include <limits.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "modcall/module_call.h"

namespace modcall::internal {

// ---- roots and names (module_roots.cpp) ----

// A list of module roots: the text as given, and the directories in it, in
// the order they are searched.
struct Roots {
  std::string text;
  std::vector<std::string> dirs;
  std::size_t longest = 0;

  void split(std::string_view list);
  void add(std::string_view dir);
};

// The roots in force: those given by the host, else APP_MODULE_ROOT, else
// the site root, if it may be searched, and the directory of this library.
const Roots& roots();

// A name mapped to its file relative to the roots, and its entry. Built in
// fixed buffers so that a call through the path field allocates nothing.
struct MappedName {
  char relative[PATH_MAX + 64];
  std::size_t relative_len;
  char entry[48];

  [[nodiscard]] std::string_view relative_view() const noexcept { return {relative, relative_len}; }
};

// A file under one of the roots.
struct RootedFile {
  char path[PATH_MAX + 64];
  std::size_t len;
};

// False for anything but a plain relative module name, or one whose file
// would not fit under the longest root.
bool map_name(std::string_view name, MappedName& out);
// The file for a relative path: under the first root that has it, or else
// under the first root, where a failure to load it will name it.
void locate(std::string_view relative, RootedFile& out);

// ---- why a name could not be resolved ----

// In a fixed buffer, so that a skipped call through the path field
// allocates nothing.
struct Reason {
  // Not cleared whole: every path call clears one.
  char text[2 * PATH_MAX + 256];
  Reason() { clear(); }
  void clear() { text[0] = '\0'; }

  [[gnu::format(printf, 2, 3)]] void say(const char* format, ...);
};

// ---- the loader and its registry (module_loader.cpp) ----

// What a module's file declares of itself in its notes; a count of -1 when
// it declares nothing.
struct Declaration {
  long count = -1;
  const unsigned* running = nullptr;      // its calls in progress
  const std::uint32_t* widths = nullptr;  // in the loaded image
  std::size_t width_count = 0;
};

struct LoadedModule {
  LoadState state;  // load_id 0 while not loaded
  void* library;
  void* entry;
  Declaration declared;
  bool counts_itself;  // else its calls through the run-time are counted here
  unsigned own_calls = 0;
  std::string name;  // as it was first called, trailing spaces dropped
  // For a COBOL module, libcob's cob_cancel and the entry to cancel
  // (cobol_guest.cpp).
  void (*cobol_cancel)(const char*) = nullptr;
  std::string cobol_entry;

  [[nodiscard]] bool loaded() const noexcept { return state.load_id != 0; }
  [[nodiscard]] bool running() const noexcept {
    return declared.running != nullptr && *declared.running != 0;
  }
  // The count for a call through the run-time to keep, if any.
  [[nodiscard]] Resolved resolved() noexcept {
    return {entry, counts_itself ? nullptr : &own_calls};
  }
};

// The registry's record of the module a mapped name loads, loading its file
// if it is not loaded; nullptr, with the reason, when the file cannot be
// loaded or has no such entry of its own. `known`, if given, keeps the
// record for the next load of the same mapped name: nullptr at first.
LoadedModule* load(std::string_view name, const MappedName& mapped, Reason& why,
                   LoadedModule** known = nullptr);
// Whether a loaded module can take a call of this shape: the count and the
// widths it declares, and not running.
bool fit_for(const LoadedModule& m, CallShape shape, Reason& why);
// The record of a mapped name's module if it is loaded, else nullptr.
LoadedModule* loaded(const MappedName& mapped);
// The name of the loaded module that counts its calls in `counter`, or
// nullptr; reads only the registry, so it is safe in a signal handler.
const char* name_counted_by(const unsigned* counter) noexcept;
// Releases the module, unless it is running (the trace says so).
void release(LoadedModule& m, std::string_view name);
// Every handle recorded so far goes stale; the modules stay loaded.
void renew_load_ids();

// ---- the COBOL guest (cobol_guest.cpp) ----

namespace cobol {
// Takes a module in whose file needs libcob: libcob initialised and kept.
void adopt(LoadedModule& m, const link_map& own, const char* entry);
// Drops the module's program from libcob's tables before its unload.
void cancel(LoadedModule& m) noexcept;
}  // namespace cobol

// ---- the trace (call_trace.cpp) ----

// One line "what name detail" while the trace is on.
void trace_text(const char* what, std::string_view name, std::string_view detail);

// ---- the ways out (module_calls.cpp) ----

void run_fatal_hooks() noexcept;

}  // namespace modcall::internal
