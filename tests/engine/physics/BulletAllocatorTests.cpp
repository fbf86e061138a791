#include "engine/physics/BulletAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

using namespace engine::physics_detail;

namespace {

struct Block {
  unsigned char* at;
  size_t bytes;
};

// Blocks handed out must never overlap, whether cut from an old region, a region made to measure
// or the free list; each keeps the bytes written into it.
void ExpectApartAndKept(std::vector<Block> blocks) {
  for (size_t i = 0; i < blocks.size(); ++i)
    for (size_t k = 0; k < blocks[i].bytes; ++k) ASSERT_EQ(blocks[i].at[k], static_cast<unsigned char>(i * 7 + 1));
  std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.at < b.at; });
  for (size_t i = 1; i < blocks.size(); ++i) ASSERT_GE(blocks[i].at, blocks[i - 1].at + blocks[i - 1].bytes);
}

TEST(BulletAllocator, BlocksReservedAheadAreHandedOutWithoutTheHeap) {
  InstallBulletAllocator();
  // A small array, the compound tree stack, a manifold, the largest block cut from a region; each
  // asked for as Bullet asks for it.
  for (size_t bytes : {40u, 512u, 880u, 4000u}) {
    SCOPED_TRACE(bytes);
    const size_t request = AlignedRequest(bytes);
    std::vector<Block> blocks;
    auto take = [&](size_t n) {
      for (size_t i = 0; i < n; ++i) {
        auto* p = static_cast<unsigned char*>(BulletAllocate(request));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        std::memset(p, static_cast<int>(blocks.size() * 7 + 1), bytes);
        blocks.push_back({p, bytes});
      }
    };
    take(5);  // some live before the reservation, in the middle of a region
    const size_t wanted = BulletBlocks(request).live + BulletBlocks(request).atHand + 700;
    BlockNeed need{request, wanted};
    ReserveBulletBlocks(&need, 1);
    const BlockCounts reserved = BulletBlocks(request);
    ASSERT_GE(reserved.live + reserved.atHand, wanted);
    // Everything reserved comes from what is at hand: a region made on the way would add to it.
    const size_t more = wanted - reserved.live;
    take(more);
    EXPECT_EQ(BulletBlocks(request).atHand, reserved.atHand - more);
    // Asking again for no more than is live and at hand changes nothing.
    ReserveBulletBlocks(&need, 1);
    EXPECT_EQ(BulletBlocks(request).atHand, reserved.atHand - more);
    ExpectApartAndKept(blocks);
    for (const Block& b : blocks) BulletFree(b.at);
    EXPECT_EQ(BulletBlocks(request).live, reserved.live - 5);
    EXPECT_EQ(BulletBlocks(request).atHand, reserved.atHand + 5);
  }
}

TEST(BulletAllocator, NeedsOfOneSizeClassAddUpAndLargeBlocksAreLeftToTheHeap) {
  InstallBulletAllocator();
  // 36 and 40 bytes fall in one class: room for both counts together.
  const size_t a = AlignedRequest(36), b = AlignedRequest(40);
  const BlockCounts before = BulletBlocks(a);
  ASSERT_EQ(before.atHand, BulletBlocks(b).atHand);
  const size_t each = before.live + before.atHand + 100;
  BlockNeed needs[] = {{a, each}, {b, each}};
  ReserveBulletBlocks(needs, 2);
  EXPECT_GE(BulletBlocks(a).live + BulletBlocks(a).atHand, 2 * each);

  const size_t large = AlignedRequest(10000);
  const BlockCounts largeBefore = BulletBlocks(large);
  BlockNeed largeNeed{large, 50};
  ReserveBulletBlocks(&largeNeed, 1);
  EXPECT_EQ(BulletBlocks(large).atHand, largeBefore.atHand);
  void* p = BulletAllocate(large);
  ASSERT_NE(p, nullptr);
  std::memset(p, 1, large);
  BulletFree(p);
}

}  // namespace
