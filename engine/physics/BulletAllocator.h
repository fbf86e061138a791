#pragma once

#include <cstddef>

namespace engine::physics_detail {

/// Routes Bullet's heap blocks through free lists kept by size, so a settled world allocates
/// nothing. Main thread only, as the physics world is; called before the first world is made.
void InstallBulletAllocator();

/// The two functions Bullet is given: a block of `bytes` aligned to 16, and its return.
void* BulletAllocate(size_t bytes);
void BulletFree(void* block);

/// What Bullet's aligned allocation asks the allocator for when it wants `bytes` aligned to 16:
/// room for a pointer back to the block and for the alignment.
constexpr size_t AlignedRequest(size_t bytes) { return bytes + sizeof(void*) + 15; }

/// `count` blocks of `bytes` each, as Bullet's aligned allocation asks for them.
struct BlockNeed {
  size_t bytes = 0;
  size_t count = 0;
};

/// Makes room for the blocks wanted to be live at once, counting those live now and summing needs
/// that fall in one size class, so a world that reaches that many asks the heap for none of them.
/// A class found short gets half again as much, so a count creeping up does not ask every time.
/// Only blocks up to 4 KiB; larger ones come from the heap a few at a time.
void ReserveBulletBlocks(const BlockNeed* needs, size_t count);

/// Blocks of the size class of `bytes`: handed out and not yet freed, and ready to hand out
/// without the heap (free ones and the room left in their region).
struct BlockCounts {
  size_t live = 0;
  size_t atHand = 0;
};
BlockCounts BulletBlocks(size_t bytes);

}  // namespace engine::physics_detail
