// COBOL modules.
//
// A module built by GnuCOBOL uses libcob, which must be initialised before
// the module's first call unless the module was built with -fimplicit-init,
// and which keeps a table entry for every COBOL program that has run, with a
// pointer to the program's cancel code. So, for a module that uses libcob:
// libcob is initialised here when no one in the process has done it yet;
// it stays loaded for the rest of the process (its signal handlers and
// tables must not go when the module that brought it in is unloaded); and
// before the module's file is unloaded, cob_cancel drops the program from
// libcob's tables and frees its storage, so that a later STOP RUN, CANCEL or
// signal never reaches unmapped code. libcob is never torn down here:
// cob_tidy belongs to the COBOL main program, if there is one. Nothing here
// links libcob: a process that never loads a COBOL module never loads it.
#include <dlfcn.h>

#include <iterator>
#include <string_view>

#include "common/runtime_internal.h"

namespace modcall::internal::cobol {
namespace {

template <class Function>
Function* find(void* library, const char* name) {
  return reinterpret_cast<Function*>(dlsym(library, name));
}

// The loader has made the dynamic section's addresses absolute on most
// machines, and left them relative to the base on some.
const char* address_in(const link_map& own, ElfW(Addr) at) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the loader gives addresses as numbers
  return reinterpret_cast<const char*>(at < own.l_addr ? own.l_addr + at : at);
}

// Whether the file names libcob among the libraries it needs, as every
// module that cobc builds does: read from its own dynamic section, so that
// a module that is no COBOL program costs no symbol lookup.
bool is_libcob(const char* strings, ElfW(Xword) name) {
  return std::string_view(strings + name).starts_with("libcob.");
}

bool needs_libcob(const link_map& own) {
  if (own.l_ld == nullptr) return false;
  // One pass over the section, keeping the first names needed until the
  // string table is known; a file that needs more is read again.
  const char* strings = nullptr;
  ElfW(Xword) needed[16];
  std::size_t count = 0;
  bool more = false;
  for (const ElfW(Dyn)* d = own.l_ld; d->d_tag != DT_NULL; ++d) {
    if (d->d_tag == DT_STRTAB)
      strings = address_in(own, d->d_un.d_ptr);
    else if (d->d_tag == DT_NEEDED && count < std::size(needed))
      needed[count++] = d->d_un.d_val;
    else if (d->d_tag == DT_NEEDED)
      more = true;
  }
  if (strings == nullptr) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (is_libcob(strings, needed[i])) return true;
  if (more)
    for (const ElfW(Dyn)* d = own.l_ld; d->d_tag != DT_NULL; ++d)
      if (d->d_tag == DT_NEEDED && is_libcob(strings, d->d_un.d_val)) return true;
  return false;
}

}  // namespace

void adopt(LoadedModule& m, const link_map& own, const char* entry) {
  m.cobol_cancel = nullptr;
  if (!needs_libcob(own)) return;
  const auto init = find<void(int, char**)>(m.library, "cob_init");
  if (init == nullptr) return;
  // One more reference that is never dropped, and libcob marked never to
  // be unloaded; taking it again for a later module changes nothing.
  Dl_info libcob{};
  if (dladdr(reinterpret_cast<void*>(init), &libcob) != 0 && libcob.dli_fname != nullptr)
    dlopen(libcob.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  // cob_init does nothing when it has run already; cob_is_initialized says
  // so first where libcob has it.
  const auto initialized = find<int()>(m.library, "cob_is_initialized");
  if (initialized == nullptr || initialized() == 0) init(0, nullptr);
  m.cobol_cancel = find<void(const char*)>(m.library, "cob_cancel");
  if (m.cobol_cancel != nullptr) m.cobol_entry = entry;
}

// libcob knows a program by its PROGRAM-ID, which is the module's entry; a
// program that never ran is not in its tables, and the cancel does nothing.
void cancel(LoadedModule& m) noexcept {
  if (m.cobol_cancel != nullptr) m.cobol_cancel(m.cobol_entry.c_str());
}

}  // namespace modcall::internal::cobol
