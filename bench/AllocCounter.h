#pragma once
// Counts heap allocations made through the global operator new. Include in exactly one translation
// unit of a benchmark program (it replaces operator new/delete for the whole program).
// The replacements pair malloc with free themselves; GCC cannot see that once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<long long> g_allocs{0};
inline long long Allocs() { return g_allocs.load(std::memory_order_relaxed); }
// Called on every counted allocation while set (to find where they come from). The hook must not
// allocate through operator new itself.
inline void (*g_onAlloc)(std::size_t) = nullptr;
}  // namespace bench

void* operator new(std::size_t n) {
  bench::g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (auto* hook = bench::g_onAlloc) hook(n);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  bench::g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (auto* hook = bench::g_onAlloc) hook(n);
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return ::operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
