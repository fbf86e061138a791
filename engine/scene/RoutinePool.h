#pragma once

#include <cstddef>
#include <new>

namespace engine {

/// Memory for routine frames and their tasks, kept by size once freed, so routines started again
/// (a soldier's death, a level's loops) take no heap. It grows only through the global operator
/// new, when more are alive at once than ever before; `Prepare` grows it ahead, as a level loads.
namespace RoutinePool {

void* Allocate(std::size_t size);
void Free(void* block, std::size_t size) noexcept;
/// Gives every size that was ever used free blocks for half again the most ever alive at once.
void Prepare();

struct Counts {
  std::size_t alive = 0;  // blocks handed out and not yet freed
  std::size_t free = 0;   // blocks kept for reuse
};
Counts Count();

}  // namespace RoutinePool

/// Hands out a routine task's shared block from the pool.
template <class T>
struct RoutinePoolAllocator {
  using value_type = T;
  RoutinePoolAllocator() = default;
  template <class U>
  RoutinePoolAllocator(const RoutinePoolAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(RoutinePool::Allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { RoutinePool::Free(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const RoutinePoolAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace engine
