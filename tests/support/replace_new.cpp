/*
 * Plain and aligned forms of new both take their memory from the C heap, so every form of delete
 * can return it through std::free.
 */
#include "tests/support/replace_new.h"

#include <cstdlib>
#include <new>

namespace {

void* allocate(std::size_t size) {
  // Reported before the attempt, so a failed one counts too; a counter that itself used new would
  // re-enter here.
  support::allocation_seen();
  // malloc(0) may return null, which would be thrown as a failure.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* allocate_aligned(std::size_t size, std::align_val_t align) {
  support::allocation_seen();
  const auto a = static_cast<std::size_t>(align);
  // Rounds the size up to a multiple of the alignment: 40 bytes at 32 give 71 / 32 * 32 = 64.
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) {
  return allocate_aligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return allocate_aligned(size, align);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The size and alignment go unused, as free needs neither.
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
