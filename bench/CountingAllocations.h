#pragma once
// Replaces the global allocation functions so a benchmark counts the heap allocations made through
// them (a driver's own malloc calls are not ours to count). Include it in one file of a program only.

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long long> allocations{0};

// The replaced operators pair malloc with free; GCC cannot see that and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
