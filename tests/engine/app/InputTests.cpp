#include "engine/app/Input.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::PointerEvent;

std::vector<float> Xs(const engine::Input& input) {
  std::vector<float> xs;
  for (const PointerEvent& e : input.pointerEvents()) xs.push_back(e.position.x);
  return xs;
}

// The two lists trade places each frame to keep their room; no event may come back in a later frame.
TEST(Input, PointerEventsFedBetweenFramesReachTheNextFrameOnlyAndOnce) {
  engine::Input input;
  input.PushPointer({0, PointerEvent::Phase::Down, {1, 0}});
  input.PushPointer({0, PointerEvent::Phase::Move, {2, 0}});
  input.BeginFrame();
  EXPECT_EQ(Xs(input), (std::vector<float>{1, 2}));

  input.PushPointer({0, PointerEvent::Phase::Move, {3, 0}});
  input.BeginFrame();
  EXPECT_EQ(Xs(input), (std::vector<float>{3}));

  input.BeginFrame();
  EXPECT_TRUE(input.pointerEvents().empty());

  input.PushPointer({0, PointerEvent::Phase::Up, {4, 0}});
  input.BeginFrame();
  EXPECT_EQ(Xs(input), (std::vector<float>{4}));
  EXPECT_EQ(input.pointerPosition().x, 4);
}

}  // namespace
