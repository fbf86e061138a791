/*
 * Covers what the render side keeps track of between frames: which renderers and camera are live,
 * how far a skin part stretches, and how particles and trails age. Tests of lists and cameras
 * change a flag and look again without stepping, since the answer must follow at once. Tests of
 * effects step a private engine, whose clock decides when particles and trail points expire.
 */
#include "engine/render/RenderSystem.h"

#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>

using engine::Vector3;

namespace {

bool Listed(const std::vector<engine::MeshRenderer*>& list, engine::MeshRenderer* mesh) {
  return std::find(list.begin(), list.end(), mesh) != list.end();
}

TEST(SkinPart, AReachingPartStretchesToItsTargetButNoFurtherThanItsLongest) {
  // A horse's body spans chest to hip; when the drives let the two drift apart it must not become a plank.
  struct Case {
    float longest, scale;
    Vector3 end;
    Vector3 span;
  } cases[] = {
      {0, 1, {0, 0, 5}, {0, 0, 5}},      // no limit
      {1.6f, 1, {0, 0, 1.2f}, {0, 0, 1.2f}},  // within it
      {1.6f, 1, {0, 0, 4}, {0, 0, 1.6f}},     // held to it, still pointing at the target
      {1.6f, 1.3f, {0, 3, 0}, {0, 2.08f, 0}}, // a bigger skin reaches further
  };
  for (const Case& c : cases) {
    engine::SkinPart part;
    part.longest = c.longest;
    // Starts away from the origin, so that an end point returned in place of a span would be
    // caught. In the last case the limit is 1.6 · 1.3 = 2.08, short of the 3 asked for.
    Vector3 span = part.ReachSpan({1, 1, 1}, Vector3{1, 1, 1} + c.end, c.scale);
    EXPECT_NEAR((span - c.span).magnitude(), 0, 1e-5f) << c.longest << " " << c.scale;
  }
}

TEST(RenderSystem, ListsARendererOnlyWhileItIsEnabledOnAnActiveObject) {
  testing_support::TestEngine t;
  auto& object = t.scene().CreateObject("Box");
  auto& mesh = object.AddComponent<engine::MeshRenderer>();
  auto& system = t.scene().System<engine::RenderSystem>();
  EXPECT_TRUE(Listed(system.meshes(), &mesh));
  mesh.SetEnabled(false);
  EXPECT_FALSE(Listed(system.meshes(), &mesh));
  mesh.SetEnabled(true);
  object.SetActive(false);
  EXPECT_FALSE(Listed(system.meshes(), &mesh));
  object.SetActive(true);
  EXPECT_TRUE(Listed(system.meshes(), &mesh));
  // Unlike the switches above, destruction is given a frame to take effect before the list is
  // checked.
  t.scene().Destroy(object);
  t.StepFrames(1);
  EXPECT_TRUE(system.meshes().empty());
}

TEST(RenderSystem, TheMainCameraIsTheFirstMarkedOneElseTheFirstLive) {
  testing_support::TestEngine t;
  auto& first = t.scene().CreateObject("First").AddComponent<engine::Camera>();
  auto& second = t.scene().CreateObject("Second").AddComponent<engine::Camera>();
  auto& system = t.scene().System<engine::RenderSystem>();
  EXPECT_EQ(system.mainCamera(), &first);
  second.isMain = true;
  EXPECT_EQ(system.mainCamera(), &second);
  second.SetEnabled(false);
  EXPECT_EQ(system.mainCamera(), &first);
  first.SetEnabled(false);
  // The second camera is still marked main, but with both disabled there is nothing to fall back
  // on.
  EXPECT_EQ(system.mainCamera(), nullptr);
}

TEST(ParticleSystem, ABurstFliesOnTheScaledClockThenHandsItsObjectBack) {
  testing_support::TestEngine t;
  auto& object = t.scene().CreateObject("Sparks");
  object.transform().SetPosition({0, 1, 0});
  auto& burst = object.AddComponent<engine::ParticleSystem>();
  burst.count = 12;
  burst.lifetime = {0.2f, 0.3f};
  // Held back for the first frame, so that the burst starts when it is enabled below; its
  // particles must exist right then, before any further step.
  burst.SetEnabled(false);
  t.StepFrames(1);
  burst.SetEnabled(true);
  EXPECT_EQ(burst.aliveCount(), 12);
  t.engine().SetTimeScale(0);
  // More than three times the longest life, so a burst running on unscaled time would be gone by
  // now.
  t.StepSeconds(1);
  EXPECT_EQ(burst.aliveCount(), 12) << "frozen while the clock stands";
  EXPECT_TRUE(object.activeSelf());
  t.engine().SetTimeScale(1);
  t.StepSeconds(0.2);
  for (const auto& p : burst.particles()) {
    // Lives run from 0.2 to 0.3 seconds, so after 0.2 some particles may have expired; the
    // distance is asked only of those still alive.
    if (p.age < p.life) {
      EXPECT_GT((p.position - Vector3{0, 1, 0}).magnitude(), 0.01f);
    }
  }
  // 0.4 seconds of scaled time have now passed, beyond the longest life of 0.3. With its last
  // particle gone the burst also deactivates its object.
  t.StepSeconds(0.2);
  EXPECT_EQ(burst.aliveCount(), 0);
  EXPECT_FALSE(object.activeSelf());
}

TEST(ParticleSystem, ShowingABurstLeavesTheGamesRandomNumbersAlone) {
  testing_support::TestEngine with, without;
  auto& burst = with.scene().CreateObject("Stars").AddComponent<engine::ParticleSystem>();
  burst.count = 40;
  burst.Emit();
  // Two fresh engines draw the same sequence, so the next numbers match only if Emit took none
  // from the game's generator.
  EXPECT_EQ(with.engine().random().NextInt32(), without.engine().random().NextInt32());
}

TEST(ParticleSystem, TwoBurstsInTheSamePlaceDifferButReplaysMatch) {
  auto positions = [] {
    testing_support::TestEngine t;
    auto& burst = t.scene().CreateObject("Dust").AddComponent<engine::ParticleSystem>();
    burst.count = 8;
    std::vector<Vector3> seen;
    for (int i = 0; i < 2; ++i) {
      burst.Emit();
      burst.Simulate(0.1f);
      for (const auto& p : burst.particles()) seen.push_back(p.position);
    }
    return seen;
  };
  auto a = positions(), b = positions();
  // Two bursts of 8 give 16, which also shows that Emit starts over: if it added to the first
  // burst, the second pass would record 16 more and make 24. The comparison of the two halves
  // below needs this size to stay in range.
  ASSERT_EQ(a.size(), 16u);
  EXPECT_EQ(a, b);
  EXPECT_FALSE(std::equal(a.begin(), a.begin() + 8, a.begin() + 8));
}

TEST(TrailRenderer, LaysPointsOnlyWhileFastAndLetsThemFade) {
  testing_support::TestEngine t;
  auto& object = t.scene().CreateObject("Head");
  auto& trail = object.AddComponent<engine::TrailRenderer>();
  trail.minimumSpeed = 4;
  trail.duration = 0.2f;
  for (int i = 0; i < 10; ++i) {
    object.transform().SetPosition({static_cast<float>(i) * 0.01f, 0, 0});  // 0.6 units per second
    t.StepFrames(1);
  }
  EXPECT_EQ(trail.pointCount(), 0);
  for (int i = 0; i < 10; ++i) {
    object.transform().SetPosition({static_cast<float>(i) * 0.2f, 0, 0});  // 12 units per second
    t.StepFrames(1);
  }
  // Ten frames at 60 per second last about 0.17 seconds, less than the 0.2 a point lives, so none
  // has faded yet. Index 0 is the newest point, at the object itself.
  EXPECT_GE(trail.pointCount(), 8);
  EXPECT_EQ(trail.PointAt(0).position, object.transform().position());
  t.StepSeconds(0.3);
  EXPECT_EQ(trail.pointCount(), 0);
}

}  // namespace
