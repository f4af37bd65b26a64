// The replaced allocation functions. Every form the library may use goes
// through one counter; the memory itself comes from malloc and goes back to
// free, so the forms mix freely.
#include "tests/capi/failing_new.h"

#include <cstdlib>
#include <new>

namespace failingnew {
namespace {
// Allocations still to let through before one is refused: 0 means the next one fails, and any
// negative value turns both counting and failing off, so an unarmed thread only makes one
// comparison per allocation.
thread_local long countdown = -1;  // below 0: disarmed
// When set, countdown stays at 0 after the first refusal, so every later allocation of the thread
// fails as well until disarm().
thread_local bool failEveryLater = false;
// Counts each allocation made while armed, the refused ones included; arm() zeroes it and seen()
// reports it.
thread_local long count = 0;
thread_local bool failedOnce = false;

// Decides one allocation. Example: arm(2, false) lets allocations 0 and 1 through as countdown
// goes 2, 1, 0, and refuses allocation 2. It then sets countdown to -1, so allocation 3 succeeds
// and is no longer counted, and seen() stays 3.
bool shouldFail() {
  if (countdown < 0) return false;
  ++count;
  if (countdown > 0) {
    --countdown;
    return false;
  }
  failedOnce = true;
  if (!failEveryLater) countdown = -1;
  return true;
}

void* allocate(std::size_t n) {
  if (shouldFail()) return nullptr;
  // malloc(0) may return null, which the throwing forms would turn into bad_alloc; asking for one
  // byte keeps a zero-size new from failing.
  return std::malloc(n ? n : 1);
}

void* allocateAligned(std::size_t n, std::align_val_t a) {
  if (shouldFail()) return nullptr;
  // posix_memalign needs an alignment that is a multiple of sizeof(void*), and new's alignments
  // are powers of two, so smaller ones are raised to sizeof(void*).
  const std::size_t align = static_cast<std::size_t>(a) < sizeof(void*) ? sizeof(void*) : static_cast<std::size_t>(a);
  void* p = nullptr;
  return posix_memalign(&p, align, n ? n : 1) == 0 ? p : nullptr;
}
}  // namespace

// The count and the refusal flag are reset before countdown is set, so seen() and refused()
// describe only the calls made since this arm.
void arm(long after, bool everyLater) {
  count = 0;
  failedOnce = false;
  failEveryLater = everyLater;
  countdown = after;
}
void disarm() { countdown = -1; }
long seen() { return count; }
bool refused() { return failedOnce; }

}  // namespace failingnew

// The throwing forms turn a refusal, or a malloc failure, into std::bad_alloc; the nothrow forms
// below pass the null straight back.
void* operator new(std::size_t n) {
  if (void* p = failingnew::allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = failingnew::allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return failingnew::allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return failingnew::allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = failingnew::allocateAligned(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
  if (void* p = failingnew::allocateAligned(n, a)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return failingnew::allocateAligned(n, a);
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return failingnew::allocateAligned(n, a);
}

// Every form, sized and aligned included, ends in free, because allocate and allocateAligned both
// hand out malloc-family memory; the size and alignment arguments are not needed.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
