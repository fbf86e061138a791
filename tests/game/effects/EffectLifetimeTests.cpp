/*
 * Checks an effect that grows for a set number of seconds and then either destroys its object or
 * switches it off for reuse. The first two tests build the object by hand and step 0.1 s frames
 * past its end; the last one instantiates shipped prefabs and waits as long as their own settings
 * say.
 */
#include "game/effects/EffectLifetime.h"

#include "engine/scene/Prefab.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

TEST(EffectLifetime, SwellsWhilePlayingThenRemovesItself) {
  QuietLog log;
  TestEngine t{0.1};
  auto& object = t.scene().CreateObject("Spark");
  auto& effect = object.AddComponent<NewGame::EffectLifetime>();
  effect.seconds = 0.5f;
  effect.endScale = 3;
  effect.destroyWhenDone = true;
  engine::Ref<engine::SceneObject> spark(&object);
  // Three frames are 0.3 s of the 0.5 s, so the scale is caught on its way to 3; three more reach
  // 0.6 s, past the end.
  t.StepFrames(3);
  ASSERT_TRUE(spark);
  EXPECT_GT(object.transform().localScale().x, 1.5f);
  EXPECT_LT(object.transform().localScale().x, 3);
  t.StepFrames(3);
  EXPECT_FALSE(spark);
}

TEST(EffectLifetime, AReusableCopyIsDeactivatedAtItsOwnScaleAndPlaysAgainWhenShown) {
  QuietLog log;
  TestEngine t{0.1};
  auto& object = t.scene().CreateObject("Dust");
  object.transform().SetLocalScale({2, 2, 2});
  auto& effect = object.AddComponent<NewGame::EffectLifetime>();
  effect.seconds = 0.3f;
  effect.endScale = 1.5f;
  t.StepFrames(4);
  EXPECT_FALSE(object.activeSelf());
  EXPECT_EQ(object.transform().localScale(), (engine::Vector3{2, 2, 2}));
  object.SetActive(true);
  // Still active after one frame means the clock began again: carried on from the first play, it
  // would already be past 0.3 s.
  t.StepFrames(1);
  EXPECT_TRUE(object.activeSelf());
  t.StepFrames(3);
  EXPECT_FALSE(object.activeSelf());
}

// The one-shot copies that weapons place must not pile up in the level.
TEST(EffectLifetime, TheShippedHitAndImpactEffectsRemoveThemselves) {
  QuietLog log;
  TestEngine t;
  for (const char* path : {"Prefabs/Effects/HitRagdollEffect", "Prefabs/Effects/ImpactEffect"}) {
    auto prefab = t.engine().resources().Load<engine::Prefab>(path);
    ASSERT_TRUE(prefab) << path;
    auto* effect = prefab->rootComponent<NewGame::EffectLifetime>();
    ASSERT_TRUE(effect) << path;
    EXPECT_TRUE(effect->destroyWhenDone);
    engine::Ref<engine::SceneObject> copy(&t.scene().Instantiate(*prefab->root()));
    t.StepSeconds(effect->seconds + 0.05);
    EXPECT_FALSE(copy) << path;
  }
  EXPECT_TRUE(log.Messages().empty());
}

}  // namespace
