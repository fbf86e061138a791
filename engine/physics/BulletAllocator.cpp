#include "engine/physics/BulletAllocator.h"

#include <LinearMath/btAlignedAllocator.h>

#include <cstdlib>
#include <cstring>

namespace engine::physics_detail {
namespace {

// Blocks up to 4 KiB are kept on free lists by size in steps of 16 bytes. Bullet makes and drops
// small blocks whenever a contact pair begins or ends (a compound's child algorithms, pair
// caches), so in a settled world they are recycled rather than asked of the heap again.
constexpr size_t kHeader = 16;  // keeps Bullet's blocks 16-byte aligned
constexpr size_t kStep = 16;
constexpr size_t kPooledSteps = 256;

struct FreeBlock {
  FreeBlock* next;
};
FreeBlock* freeLists[kPooledSteps + 1] = {};

void* Allocate(size_t size) {
  size_t steps = size == 0 ? 1 : (size + kStep - 1) / kStep;
  unsigned char* block = nullptr;
  if (steps <= kPooledSteps && freeLists[steps]) {
    block = reinterpret_cast<unsigned char*>(freeLists[steps]);
    freeLists[steps] = freeLists[steps]->next;
  } else {
    block = static_cast<unsigned char*>(std::malloc(kHeader + (steps <= kPooledSteps ? steps * kStep : size)));
    if (!block) return nullptr;
  }
  std::memcpy(block, &steps, sizeof steps);
  return block + kHeader;
}

void Free(void* pointer) {
  if (!pointer) return;
  unsigned char* block = static_cast<unsigned char*>(pointer) - kHeader;
  size_t steps;
  std::memcpy(&steps, block, sizeof steps);
  if (steps > kPooledSteps) {
    std::free(block);
    return;
  }
  auto* free = reinterpret_cast<FreeBlock*>(block);
  free->next = freeLists[steps];
  freeLists[steps] = free;
}

}  // namespace

void InstallBulletAllocator() {
  // Once, before the first world makes any Bullet object: a block must be freed by the allocator
  // that made it.
  static const bool installed = [] {
    btAlignedAllocSetCustom(Allocate, Free);
    return true;
  }();
  (void)installed;
}

}  // namespace engine::physics_detail
