#pragma once
// Asking for memory ahead of its use, for loops that visit a crowd's worth of objects: more than the
// cache keeps from one step to the next, so a visit that reads an object first would wait on memory.

#include <algorithm>
#include <cstddef>
#include <utility>

namespace engine {

/// Starts loading the cache line holding `at`; never faults, whatever the address.
inline void PrefetchLine(const void* at) {
#if defined(__x86_64__)
  // Written out: GCC's dead-code pass drops runs of several __builtin_prefetch that nothing reads.
  asm volatile("prefetcht0 (%0)" : : "r"(at));
#else
  __builtin_prefetch(at);
#endif
}

/// Starts loading every cache line of the first `Bytes` (up to 768) from `p`.
template <size_t Bytes>
void Prefetch(const void* p) {
  const char* at = static_cast<const char*>(p);
  [at]<size_t... Line>(std::index_sequence<Line...>) {
    (PrefetchLine(at + 64 * Line), ...);
  }(std::make_index_sequence<(std::min<size_t>(Bytes, 768) + 63) / 64>{});
}

}  // namespace engine
