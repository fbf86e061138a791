/*
 * Checks where engine objects land in memory and that their blocks are given back, by making and
 * destroying objects of sizes used nowhere else. Addresses show the order and spacing of blocks,
 * and LiveBlocks shows how many are out. Each test first asks SlabsInUse and skips itself when
 * objects come from the plain heap, where neither addresses nor counts would mean anything.
 */
#include "engine/data/Object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

template <size_t Bytes>
class Sized : public engine::Object {
 public:
  std::string_view TypeName() const override { return "Sized"; }
  // Fills the object up towards Bytes. Bytes has to be larger than sizeof(Object), or the unsigned
  // subtraction wraps to an enormous array size.
  unsigned char payload[Bytes - sizeof(engine::Object)] = {};
};
// Sizes no engine type has, so no other test's blocks sit among these.
using Small = Sized<1040>;
using Medium = Sized<1104>;
using Huge = Sized<engine::object_slabs::kLargest + 64>;

// Counts while the probe is still alive, so the count is above zero if the probe took a block. The
// probe is freed on return and leaves nothing behind.
bool SlabsInUse() {
  auto probe = std::make_unique<Small>();
  return engine::object_slabs::LiveBlocks() > 0;
}

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// A level torn down last first and built again must lie in memory in creation order, as the frame walks it.
TEST(ObjectSlabsTest, ObjectsFreedInAnyOrderAreHandedOutAgainLowestFirst) {
  if (!SlabsInUse()) GTEST_SKIP() << "objects come from the heap in sanitizer builds";
  // 40 objects of 1040 bytes take 41,600 of the chunk's 65,536 bytes.
  constexpr int kCount = 40;  // within one 64 KiB chunk, whose blocks are in address order
  struct Order {
    const char* what;
    bool reverse;
    int stride;  // frees every stride-th first
  };
  for (const Order order : {Order{"last first", true, 1}, Order{"first first", false, 1}, Order{"every third first", false, 3}}) {
    SCOPED_TRACE(order.what);
    std::vector<std::unique_ptr<engine::Object>> built;
    for (int i = 0; i < kCount; ++i) built.push_back(std::make_unique<Small>());
    std::vector<uintptr_t> first;
    for (auto& o : built) first.push_back(Address(o.get()));
    // With stride 3 the phases free 0, 3, ... 39, then 1, 4, ... 37, then 2, 5, ... 38. With
    // stride 1 a single phase frees them all.
    for (int phase = 0; phase < order.stride; ++phase)
      for (int k = 0; k < kCount; ++k) {
        const int i = order.reverse ? kCount - 1 - k : k;
        if (i % order.stride == phase) built[static_cast<size_t>(i)].reset();
      }
    std::vector<uintptr_t> again;
    for (int i = 0; i < kCount; ++i) {
      // The slot is already empty here, so the assignment allocates without freeing anything that
      // could be handed out again.
      built[static_cast<size_t>(i)] = std::make_unique<Small>();
      again.push_back(Address(built[static_cast<size_t>(i)].get()));
    }
    EXPECT_TRUE(std::is_sorted(again.begin(), again.end()));
    // The first build may have received its blocks in another order, so it is sorted and just the
    // set of addresses is compared.
    std::sort(first.begin(), first.end());
    EXPECT_EQ(again, first) << "the same blocks, none taken from elsewhere";
  }
}

TEST(ObjectSlabsTest, ObjectsOfOneSizeSitSideBySideWhateverIsMadeBetweenThem) {
  if (!SlabsInUse()) GTEST_SKIP() << "objects come from the heap in sanitizer builds";
  std::vector<std::unique_ptr<engine::Object>> kept;
  std::vector<uintptr_t> small, medium;
  for (int i = 0; i < 8; ++i) {
    kept.push_back(std::make_unique<Small>());
    small.push_back(Address(kept.back().get()));
    kept.push_back(std::make_unique<Medium>());
    medium.push_back(Address(kept.back().get()));
    // Larger than kLargest, so it must not take a place among the Small or Medium blocks.
    kept.push_back(std::make_unique<Huge>());
    auto text = std::make_unique<std::string>(100, 'x');  // the heap's own, in between
  }
  for (size_t i = 1; i < small.size(); ++i) {
    // A gap of exactly one object size means nothing came between two neighbours.
    EXPECT_EQ(small[i] - small[i - 1], sizeof(Small));
    EXPECT_EQ(medium[i] - medium[i - 1], sizeof(Medium));
  }
}

TEST(ObjectSlabsTest, EveryBlockComesBackWhenItsObjectDiesThroughABasePointerOnAnyThread) {
  if (!SlabsInUse()) GTEST_SKIP() << "objects come from the heap in sanitizer builds";
  const size_t before = engine::object_slabs::LiveBlocks();
  auto churn = [](int seed) {
    std::vector<std::unique_ptr<engine::Object>> held;
    for (int i = 0; i < 5000; ++i) {
      // 7 leaves remainder 1 when divided by 3, so the sizes take turns, and seeds 1, 2 and 3
      // start the threads on Medium, Huge and Small.
      switch ((i * 7 + seed) % 3) {
        case 0: held.push_back(std::make_unique<Small>()); break;
        case 1: held.push_back(std::make_unique<Medium>()); break;
        default: held.push_back(std::make_unique<Huge>()); break;
      }
      // Every fifth step frees one object at a varying position: the last of 5 at i = 4, the first
      // of 9 at i = 9. The rest die with the vector when churn returns.
      if (i % 5 == 4) held.erase(held.begin() + (i % static_cast<int>(held.size())));
    }
  };
  std::thread a(churn, 1), b(churn, 2);
  churn(3);
  // Both threads must have ended, and their vectors with them, before the count can be compared.
  a.join();
  b.join();
  EXPECT_EQ(engine::object_slabs::LiveBlocks(), before);
  // A reference's shared state is a block too, and goes with the last reference.
  engine::Ref<engine::Object> ref;
  {
    auto object = std::make_unique<Medium>();
    ref = object.get();
    // One block for the object and one for the shared state of the reference.
    EXPECT_EQ(engine::object_slabs::LiveBlocks(), before + 2);
  }
  EXPECT_FALSE(ref);
  // The object is gone, but its shared state has to outlive it so that ref can tell.
  EXPECT_EQ(engine::object_slabs::LiveBlocks(), before + 1);
  ref = nullptr;
  EXPECT_EQ(engine::object_slabs::LiveBlocks(), before);
}

}  // namespace
