#include "engine/physics/BulletAllocator.h"

#include <LinearMath/btAlignedAllocator.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace engine::physics_detail {
namespace {

// Blocks are never handed back to the heap: they wait on free lists by size class. Bullet makes
// and drops small blocks whenever a contact pair begins or ends (a compound's child algorithms,
// pair caches), and its solver arrays grow to exactly the size asked, so in a settled world both
// are served from what was freed before.
// Small blocks (up to 512 bytes) come in steps of 16 bytes. Larger ones round up to a quarter of a
// power of two, so an array growing a little at a time reuses the block it freed last time. Blocks
// up to 4 KiB are cut one at a time from a region of their class, so a crowd reaching a new peak of
// contact pairs seldom asks the heap; a region's untouched pages cost no memory.
constexpr size_t kHeader = 16;  // keeps Bullet's blocks 16-byte aligned
constexpr size_t kStep = 16;
constexpr size_t kSmallClasses = 32;
constexpr size_t kSmallMax = kSmallClasses * kStep;
constexpr size_t kChunkedMax = 4096;
constexpr size_t kRegionBytes = 128 * 1024;
constexpr size_t kRegionDoublings = 3;  // regions grow from 128 KiB to 1 MiB
constexpr size_t kFourMax = 64 * 1024;
constexpr size_t kPairedMax = 1024 * 1024;
constexpr size_t kLargeClasses = 4 * 21;  // 512 bytes up to 1 GiB
constexpr size_t kClasses = kSmallClasses + kLargeClasses + 1;
constexpr size_t kUnpooled = 0;

// The memory for blocks comes from one range of address space advised for huge pages: a crowd's
// bodies, shapes, broadphase nodes and solver arrays span more small pages than the processor keeps
// translations for, so each walk over them would also wait on page-table walks. Pages are only
// made when first written; if the range cannot be had or runs out, the heap serves instead.
constexpr size_t kHugePage = 2 * 1024 * 1024;
constexpr size_t kArenaBytes = size_t{1} << 30;
unsigned char* arenaNext = nullptr;
unsigned char* arenaEnd = nullptr;

void ReserveArena() {
  void* at = mmap(nullptr, kArenaBytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                  -1, 0);
  if (at == MAP_FAILED) return;
  const uintptr_t start = (reinterpret_cast<uintptr_t>(at) + kHugePage - 1) & ~(kHugePage - 1);
  arenaNext = reinterpret_cast<unsigned char*>(start);
  arenaEnd = arenaNext + kArenaBytes;
  madvise(arenaNext, kArenaBytes, MADV_HUGEPAGE);  // a hint: without it the pages stay small
}

// Memory that is never handed back, starting on a cache line.
unsigned char* Take(size_t bytes) {
  bytes = (bytes + 63) & ~size_t{63};
  if (static_cast<size_t>(arenaEnd - arenaNext) >= bytes) {
    unsigned char* block = arenaNext;
    arenaNext += bytes;
    return block;
  }
  return static_cast<unsigned char*>(std::malloc(bytes));
}

struct FreeBlock {
  FreeBlock* next;
};
FreeBlock* freeLists[kClasses] = {};
size_t freeCounts[kClasses] = {};
size_t liveCounts[kClasses] = {};
struct Region {
  unsigned char* next = nullptr;
  unsigned char* end = nullptr;
  size_t made = 0;
};
Region regions[kClasses];

size_t LargeBytes(size_t k) {
  const size_t power = kSmallMax << (k / 4);
  return power + (k % 4) * (power / 4);
}

// Size class of a request: 1..32 small, above that large, kUnpooled for the huge.
size_t ClassOf(size_t size) {
  if (size <= kSmallMax) return size == 0 ? 1 : (size + kStep - 1) / kStep;
  for (size_t k = 1; k < kLargeClasses; ++k)
    if (size <= LargeBytes(k)) return kSmallClasses + k;
  return kUnpooled;
}

size_t ClassBytes(size_t cls) { return cls <= kSmallClasses ? cls * kStep : LargeBytes(cls - kSmallClasses); }

void Push(size_t cls, unsigned char* block) {
  auto* free = reinterpret_cast<FreeBlock*>(block);
  free->next = freeLists[cls];
  freeLists[cls] = free;
  ++freeCounts[cls];
}

// A block of an empty class: cut from the class's region, or the heap's next pair of a larger class.
unsigned char* MakeBlock(size_t cls) {
  const size_t blockBytes = kHeader + ClassBytes(cls);
  if (blockBytes > kHeader + kChunkedMax) {
    // A few of a larger class: an array growing within the class takes turns between two of them.
    const size_t count = blockBytes <= kFourMax ? 4 : blockBytes <= kPairedMax ? 2 : 1;
    unsigned char* chunk = Take(blockBytes * count);
    if (!chunk) return nullptr;
    for (size_t i = count; i-- > 1;) Push(cls, chunk + i * blockBytes);
    return chunk;
  }
  Region& r = regions[cls];
  if (static_cast<size_t>(r.end - r.next) < blockBytes) {
    // Each region of a class is twice the one before: a class that keeps running dry soon has enough.
    const size_t bytes = kRegionBytes << std::min(r.made, kRegionDoublings);
    unsigned char* region = Take(bytes);
    if (!region) return nullptr;
    ++r.made;
    r.next = region;
    r.end = region + bytes;
  }
  unsigned char* block = r.next;
  r.next += blockBytes;
  return block;
}

void* Allocate(size_t size) {
  const size_t cls = ClassOf(size);
  unsigned char* block = nullptr;
  if (cls == kUnpooled) {
    block = static_cast<unsigned char*>(std::malloc(kHeader + size));
  } else {
    if (freeLists[cls]) {
      block = reinterpret_cast<unsigned char*>(freeLists[cls]);
      freeLists[cls] = freeLists[cls]->next;
      --freeCounts[cls];
    } else {
      block = MakeBlock(cls);
    }
    if (block) ++liveCounts[cls];
  }
  if (!block) return nullptr;
  std::memcpy(block, &cls, sizeof cls);
  return block + kHeader;
}

void Free(void* pointer) {
  if (!pointer) return;
  unsigned char* block = static_cast<unsigned char*>(pointer) - kHeader;
  size_t cls;
  std::memcpy(&cls, block, sizeof cls);
  if (cls == kUnpooled) {
    std::free(block);
    return;
  }
  --liveCounts[cls];
  Push(cls, block);
}

}  // namespace

void ReserveBulletBlocks(const BlockNeed* needs, size_t count) {
  size_t wanted[kClasses] = {};
  for (size_t i = 0; i < count; ++i) {
    const size_t cls = ClassOf(needs[i].bytes);
    if (cls != kUnpooled && ClassBytes(cls) <= kChunkedMax) wanted[cls] += needs[i].count;
  }
  for (size_t cls = 1; cls < kClasses; ++cls) {
    if (!wanted[cls]) continue;
    const size_t blockBytes = kHeader + ClassBytes(cls);
    Region& r = regions[cls];
    const size_t have = liveCounts[cls] + freeCounts[cls] + static_cast<size_t>(r.end - r.next) / blockBytes;
    if (have >= wanted[cls]) continue;
    const size_t more = wanted[cls] + wanted[cls] / 2 - have;
    unsigned char* region = Take(more * blockBytes);
    if (!region) continue;  // the heap is asked block by block instead
    // The rest of the old region goes on the free list; the new one is made to measure.
    for (; static_cast<size_t>(r.end - r.next) >= blockBytes; r.next += blockBytes) Push(cls, r.next);
    ++r.made;
    r.next = region;
    r.end = region + more * blockBytes;
  }
}

BlockCounts BulletBlocks(size_t bytes) {
  const size_t cls = ClassOf(bytes);
  if (cls == kUnpooled) return {};
  const Region& r = regions[cls];
  const size_t room = static_cast<size_t>(r.end - r.next) / (kHeader + ClassBytes(cls));
  return {liveCounts[cls], freeCounts[cls] + room};
}

void* BulletAllocate(size_t bytes) { return Allocate(bytes); }
void BulletFree(void* block) { Free(block); }

void InstallBulletAllocator() {
  // Once, before the first world makes any Bullet object: a block must be freed by the allocator
  // that made it.
  static const bool installed = [] {
    ReserveArena();
    btAlignedAllocSetCustom(Allocate, Free);
    // A region for every class cut from one from the start: the first pair of a kind seen mid-game
    // (two riders' compounds meeting) finds room ready.
    for (size_t cls = 1; ClassBytes(cls) <= kChunkedMax; ++cls)
      if (unsigned char* block = MakeBlock(cls)) Push(cls, block);
    return true;
  }();
  (void)installed;
}

}  // namespace engine::physics_detail
