#include "engine/data/Object.h"

#include <cxxabi.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define NG_OBJECTS_ON_THE_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NG_OBJECTS_ON_THE_HEAP 1
#endif
#endif

namespace engine {

std::string DemangledName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string result = status == 0 && name ? name : type.name();
  std::free(name);
  // Engine and game names read better without their namespaces.
  auto colon = result.rfind("::");
  return colon == std::string::npos ? result : result.substr(colon + 2);
}

namespace object_slabs {
namespace {

constexpr size_t kGrain = 16;  // the heap's own alignment
constexpr size_t kClasses = kLargest / kGrain;
// Chunks are aligned to their size, so a block finds its chunk's header by masking its address.
constexpr size_t kChunkBytes = size_t{1} << 16;
constexpr size_t kWords = kChunkBytes / kGrain / 64;

struct Chunk {
  uint32_t slotBytes = 0;
  uint32_t slots = 0;
  uint32_t used = 0;
  uint32_t index = 0;          // in its size class's list
  uint32_t firstFreeWord = 0;  // no free slot below this word of `free`
  std::byte* first = nullptr;
  uint64_t free[kWords] = {};  // a set bit is a free slot
};
constexpr size_t kFirstSlot = (sizeof(Chunk) + 63) / 64 * 64;  // slots start on a cache line

struct SizeClass {
  std::vector<Chunk*> chunks;
  size_t firstWithRoom = 0;  // no chunk below this one has a free slot
};

struct Slabs {
  std::mutex mutex;
  SizeClass classes[kClasses];
  size_t live = 0;
};

// Never destroyed: objects held by statics may be freed after it would have been.
Slabs& State() {
  static Slabs* slabs = new Slabs;
  return *slabs;
}

Chunk* NewChunk(size_t slotBytes, size_t index) {
  void* raw = std::aligned_alloc(kChunkBytes, kChunkBytes);
  if (!raw) throw std::bad_alloc();
  auto* chunk = new (raw) Chunk;
  chunk->slotBytes = static_cast<uint32_t>(slotBytes);
  chunk->slots = static_cast<uint32_t>((kChunkBytes - kFirstSlot) / slotBytes);
  chunk->index = static_cast<uint32_t>(index);
  chunk->first = static_cast<std::byte*>(raw) + kFirstSlot;
  for (uint32_t s = 0; s < chunk->slots; ++s) chunk->free[s / 64] |= uint64_t{1} << (s % 64);
  return chunk;
}

}  // namespace

#ifdef NG_OBJECTS_ON_THE_HEAP
void* Allocate(size_t bytes) { return ::operator new(bytes); }
void Free(void* block, size_t) noexcept { ::operator delete(block); }
size_t LiveBlocks() { return 0; }
#else
void* Allocate(size_t bytes) {
  if (bytes > kLargest) return ::operator new(bytes);
  const size_t k = bytes == 0 ? 0 : (bytes - 1) / kGrain;
  Slabs& slabs = State();
  std::lock_guard lock(slabs.mutex);
  SizeClass& c = slabs.classes[k];
  while (c.firstWithRoom < c.chunks.size() && c.chunks[c.firstWithRoom]->used == c.chunks[c.firstWithRoom]->slots)
    ++c.firstWithRoom;
  if (c.firstWithRoom == c.chunks.size()) c.chunks.push_back(NewChunk((k + 1) * kGrain, c.chunks.size()));
  Chunk& chunk = *c.chunks[c.firstWithRoom];
  size_t word = chunk.firstFreeWord;
  while (chunk.free[word] == 0) ++word;
  const size_t slot = word * 64 + static_cast<size_t>(std::countr_zero(chunk.free[word]));
  chunk.free[word] &= chunk.free[word] - 1;
  chunk.firstFreeWord = static_cast<uint32_t>(word);
  ++chunk.used;
  ++slabs.live;
  return chunk.first + slot * chunk.slotBytes;
}

void Free(void* block, size_t bytes) noexcept {
  if (!block) return;
  if (bytes > kLargest) {
    ::operator delete(block);
    return;
  }
  auto* chunk = reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(block) & ~(kChunkBytes - 1));
  const auto slot = static_cast<size_t>(static_cast<std::byte*>(block) - chunk->first) / chunk->slotBytes;
  Slabs& slabs = State();
  std::lock_guard lock(slabs.mutex);
  chunk->free[slot / 64] |= uint64_t{1} << (slot % 64);
  chunk->firstFreeWord = std::min(chunk->firstFreeWord, static_cast<uint32_t>(slot / 64));
  --chunk->used;
  --slabs.live;
  SizeClass& c = slabs.classes[chunk->slotBytes / kGrain - 1];
  c.firstWithRoom = std::min<size_t>(c.firstWithRoom, chunk->index);
}

size_t LiveBlocks() {
  Slabs& slabs = State();
  std::lock_guard lock(slabs.mutex);
  return slabs.live;
}
#endif

}  // namespace object_slabs
}  // namespace engine
