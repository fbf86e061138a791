#include "engine/scene/RoutinePool.h"

#include <algorithm>
#include <array>
#include <mutex>

namespace engine::RoutinePool {

namespace {

// Frames are sized by the compiler, a few hundred bytes each; larger ones go to the heap as usual.
constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 32;  // up to 2 KiB

struct Block {
  Block* next;
};

struct SizeClass {
  Block* free = nullptr;
  std::size_t freeCount = 0;
  std::size_t alive = 0;
  std::size_t peak = 0;
};

struct Pool {
  std::mutex mutex;  // a level may be built on the loading thread
  std::array<SizeClass, kClasses> classes;
};

// Never destroyed: a routine may end in a static's destructor, after this file's statics are gone.
Pool& ThePool() {
  static Pool* pool = new Pool();
  return *pool;
}

std::size_t ClassOf(std::size_t size) { return (std::max<std::size_t>(size, 1) - 1) / kGrain; }
std::size_t BytesOf(std::size_t sizeClass) { return (sizeClass + 1) * kGrain; }

}  // namespace

void* Allocate(std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (c >= kClasses) return ::operator new(size);
  Pool& pool = ThePool();
  {
    std::lock_guard lock(pool.mutex);
    SizeClass& sizeClass = pool.classes[c];
    sizeClass.peak = std::max(sizeClass.peak, ++sizeClass.alive);
    if (Block* block = sizeClass.free) {
      sizeClass.free = block->next;
      --sizeClass.freeCount;
      return block;
    }
  }
  try {
    return ::operator new(BytesOf(c));
  } catch (...) {
    std::lock_guard lock(pool.mutex);
    --pool.classes[c].alive;
    throw;
  }
}

void Free(void* block, std::size_t size) noexcept {
  if (!block) return;
  const std::size_t c = ClassOf(size);
  if (c >= kClasses) {
    ::operator delete(block);
    return;
  }
  Pool& pool = ThePool();
  std::lock_guard lock(pool.mutex);
  SizeClass& sizeClass = pool.classes[c];
  --sizeClass.alive;
  auto* kept = static_cast<Block*>(block);
  kept->next = sizeClass.free;
  sizeClass.free = kept;
  ++sizeClass.freeCount;
}

void Prepare() {
  Pool& pool = ThePool();
  std::lock_guard lock(pool.mutex);
  for (std::size_t c = 0; c < kClasses; ++c) {
    SizeClass& sizeClass = pool.classes[c];
    const std::size_t wanted = sizeClass.peak + sizeClass.peak / 2;
    while (sizeClass.alive + sizeClass.freeCount < wanted) {
      auto* block = static_cast<Block*>(::operator new(BytesOf(c)));
      block->next = sizeClass.free;
      sizeClass.free = block;
      ++sizeClass.freeCount;
    }
  }
}

Counts Count() {
  Pool& pool = ThePool();
  std::lock_guard lock(pool.mutex);
  Counts counts;
  for (const SizeClass& sizeClass : pool.classes) {
    counts.alive += sizeClass.alive;
    counts.free += sizeClass.freeCount;
  }
  return counts;
}

}  // namespace engine::RoutinePool
