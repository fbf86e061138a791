/*
 * Moves a bare chest by hand, one position per frame, and checks the legs component that watches
 * it: the ground covered drives the swing of the skin, and a hop that comes down takes a puff of
 * dust from the effect pool. HorseScene wires the chest, skin, pool and component together before
 * the first frame.
 */
#include "game/look/GallopLegs.h"

#include "engine/scene/Prefab.h"
#include "engine/render/Renderer.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using engine::Vector3;

namespace {

/// A horse's chest with a skin and the legs component, and an effect pool holding the dust.
struct HorseScene {
  testing_support::TestEngine t;
  engine::SceneObject& chest = t.scene().CreateObject("Chest");
  engine::SkinnedMeshRenderer& skin = t.scene().CreateObject("Horse").AddComponent<engine::SkinnedMeshRenderer>();
  NewGame::EffectControl& pool = t.scene().CreateObject("EffectControl").AddComponent<NewGame::EffectControl>();
  NewGame::GallopLegs* legs = nullptr;

  HorseScene() {
    chest.transform().SetPosition({0, 1.2f, 0});
    auto dust = std::make_shared<engine::Prefab>();
    dust->templateScene().CreateObject("HoofDust");
    pool.prefabs = {dust};
    pool.Initialize();
    legs = &skin.object().AddComponent<NewGame::GallopLegs>();
    legs->skin = &skin;
    legs->body = &chest.transform();
    // The component gets one frame with the chest standing at 1.2, before a test moves it.
    t.StepFrames(1);
  }
  int DustShown() {
    int shown = 0;
    for (engine::Transform* child : pool.transform().children()) shown += child->object().activeSelf();
    return shown;
  }
};

TEST(GallopLegs, StandingStillTheLegsRestAndRunningTheySwingAndCycleWithTheGroundCovered) {
  HorseScene s;
  s.t.StepSeconds(0.5);
  EXPECT_NEAR(s.skin.swingAmount, 0, 1e-3f);
  const float before = s.skin.swingCycle;
  // Four units per second, straight ahead, for a second: a stride of 2.4 units turns the cycle 1.67 times.
  for (int frame = 1; frame <= 60; ++frame) {
    s.chest.transform().SetPosition({0, 1.2f, frame * 4.0f / 60});
    s.t.StepFrames(1);
  }
  EXPECT_GT(s.skin.swingAmount, 0.9f);
  // 4 / 2.4 is 1.67 turns, or 10.47 radians; fmod drops the full turn, which leaves 4.19 if the
  // cycle began at 0. The starting angle is added because it need not be 0.
  const float turned = std::fmod(before + 4 / s.legs->strideLength * 6.2831853f, 6.2831853f);
  EXPECT_NEAR(s.skin.swingCycle, turned, 0.05f);
}

TEST(GallopLegs, EachHopThatLandsKicksUpDustOnceFromThePool) {
  HorseScene s;
  for (int hop = 0; hop < 2; ++hop) {
    for (float y : {1.3f, 1.6f, 1.8f, 1.6f, 1.3f, 1.2f, 1.2f}) {
      s.chest.transform().SetPosition({0, y, 0});
      s.t.StepFrames(1);
    }
  }
  // One instance for each hop: the second 1.2 at the end of each is a frame at rest, which must
  // not count as another landing.
  EXPECT_EQ(s.pool.transform().childCount(), 2);
  EXPECT_GE(s.DustShown(), 1);
  for (engine::Transform* child : s.pool.transform().children()) EXPECT_NEAR(child->position().y, 0.05f, 1e-4f);
  // A small bob is no hop.
  s.t.StepSeconds(1);
  const int before = s.pool.transform().childCount();
  // Rises 0.1 above standing, against 0.6 for the hops.
  for (float y : {1.25f, 1.3f, 1.25f, 1.2f}) {
    s.chest.transform().SetPosition({0, y, 0});
    s.t.StepFrames(1);
  }
  EXPECT_EQ(s.pool.transform().childCount(), before);
}

}  // namespace
