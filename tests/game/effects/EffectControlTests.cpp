/*
 * Exercises a pool of effect copies kept as children of the EffectControl's own object, where an
 * inactive child is free and an active one is in use. Templates are built in memory and handed
 * over before Initialize; Reserve then adds free copies, SetWorld activates and places one, and
 * deactivating a copy returns it. The later tests cover self-ending effects, the room made before
 * a level, and the separate hierarchy path helper.
 */
#include "game/effects/EffectControl.h"
#include "game/effects/EffectLifetime.h"
#include "game/loop/Extensions.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using NewGame::EffectControl;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

/// An effect template whose root carries `marker` as its layer, so copies show which template they came from.
std::shared_ptr<engine::Prefab> EffectTemplate(const std::string& name, int marker) {
  auto prefab = std::make_shared<engine::Prefab>();
  auto& root = prefab->templateScene().CreateObject(name);
  root.SetLayer(marker);
  // The offset lets the tests tell placing from adding: shown at y 2, a copy must stand at 2, not
  // at 7.
  root.transform().SetLocalPosition({0, 5, 0});
  return prefab;
}

class EffectPool : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& object = t.scene().CreateObject("Effects");
    effects = &object.AddComponent<EffectControl>();
    // Two templates share the name Stars on purpose; their layers, 1 and 3, tell whose copy was
    // made.
    effects->prefabs = {EffectTemplate("Stars", 1), EffectTemplate("Confetti", 2), EffectTemplate("Stars", 3)};
    effects->Initialize();
  }
  int Instances() const { return effects->transform().childCount(); }
  // The index is the child order under the pool, which the tests rely on as the order of creation.
  engine::SceneObject& Instance(int i) const { return effects->transform().GetChild(i)->object(); }

  QuietLog log;
  TestEngine t;
  EffectControl* effects = nullptr;
};

// Reserve adds to what is there instead of topping up to a total: 2 and then 1 give 3. Zero,
// negative counts and unknown names add nothing and log nothing.
TEST_F(EffectPool, ReserveMakesInactiveChildrenNamedForTheEffectEveryTime) {
  effects->Reserve("Stars", 2);
  effects->Reserve("Stars", 1);
  ASSERT_EQ(Instances(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Instance(i).name(), "Stars");
    EXPECT_FALSE(Instance(i).activeSelf());
  }
  effects->Reserve("Stars", 0);
  effects->Reserve("Stars", -2);
  effects->Reserve("Sparks", 4);
  EXPECT_EQ(Instances(), 3);
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(EffectPool, TwoTemplatesOfOneNameUseOnlyTheFirst) {
  effects->Reserve("Stars", 2);
  engine::SceneObject* shown = effects->SetWorld("Stars", {1, 2, 3});
  ASSERT_NE(shown, nullptr);
  for (int i = 0; i < Instances(); ++i) EXPECT_EQ(Instance(i).layer(), 1);
}

TEST_F(EffectPool, SetWorldTakesTheLastFreeInstanceInPoolOrder) {
  effects->Reserve("Stars", 3);
  engine::SceneObject* shown = effects->SetWorld("Stars", {1, 2, 3});
  EXPECT_EQ(shown, &Instance(2));
  EXPECT_TRUE(shown->activeSelf());
  EXPECT_FLOAT_EQ(shown->transform().position().x, 1);
  EXPECT_FLOAT_EQ(shown->transform().position().y, 2);
  EXPECT_FLOAT_EQ(shown->transform().position().z, 3);
  EXPECT_EQ(effects->SetWorld("Stars", {}), &Instance(1));
  // An instance deactivated again (its effect played out) is free once more.
  Instance(2).SetActive(false);
  // Copies 0 and 2 are both free here, and the higher index wins.
  EXPECT_EQ(effects->SetWorld("Stars", {}), &Instance(2));
  EXPECT_EQ(Instances(), 3);
}

// The only copy is in use, so the second call has to make one, which becomes child 1 and is handed
// out already active and placed.
TEST_F(EffectPool, SetWorldGrowsTheFullPoolByOne) {
  effects->Reserve("Confetti", 1);
  effects->SetWorld("Confetti", {});
  engine::SceneObject* extra = effects->SetWorld("Confetti", {4, 0, 0});
  ASSERT_EQ(Instances(), 2);
  EXPECT_EQ(extra, &Instance(1));
  EXPECT_EQ(extra->name(), "Confetti");
  EXPECT_TRUE(extra->activeSelf());
  EXPECT_FLOAT_EQ(extra->transform().position().x, 4);
}

TEST_F(EffectPool, SetWorldOfAnUnknownEffectGivesNothing) {
  EXPECT_EQ(effects->SetWorld("Sparks", {}), nullptr);
  EXPECT_EQ(Instances(), 0);
}

TEST_F(EffectPool, APooledCopyOfAOneShotEffectIsKeptWhenDoneAndShownAgain) {
  // The templates weapons place are one-shot (they destroy themselves); the pool's copies of them
  // must stay, or every blow would make a new one.
  auto prefab = EffectTemplate("Spark", 4);
  // The root is the first object created in the template's scene, so front() is the one that gets
  // copied.
  auto& lifetime = prefab->templateScene().objects().front()->AddComponent<NewGame::EffectLifetime>();
  lifetime.seconds = 0.05f;
  lifetime.destroyWhenDone = true;
  effects->prefabs.push_back(prefab);
  // Initialize runs again because the template was added after SetUp had already called it.
  effects->Initialize();
  engine::SceneObject* first = effects->SetWorld("Spark", {1, 0, 0});
  ASSERT_NE(first, nullptr);
  // The reference turns empty if the object is destroyed, so it is tested before the raw pointer
  // is used again.
  engine::Ref<engine::SceneObject> kept(first);
  t.StepSeconds(0.2);
  ASSERT_TRUE(kept) << "the pooled copy destroyed itself";
  EXPECT_FALSE(first->activeSelf());
  EXPECT_EQ(effects->SetWorld("Spark", {2, 0, 0}), first);
  EXPECT_EQ(Instances(), 1);
  EXPECT_TRUE(lifetime.destroyWhenDone) << "the template itself is left as authored";
}

// The free copies wanted are the larger of the minimum and the peak plus half of it, rounded down.
// A peak of 4 gives 4 + 2 = 6, a peak of 5 gives 5 + 2 = 7, and a peak of 2 gives 3, which equals
// the minimum. Copies still showing come on top, so the case of 5 shown and 5 showing ends with a
// pool of 12.
TEST_F(EffectPool, PrepareForLevelLeavesRoomForTheMostEverInUseAndHalfAgain) {
  struct Case {
    int shownAtOnce;    // in the level before
    int stillShowing;   // of those, not yet played out at the next load
    int32_t minimum;
    int freeAfter;
  };
  for (const Case& c : {Case{0, 0, 3, 3}, Case{2, 0, 3, 3}, Case{4, 0, 2, 6}, Case{4, 1, 2, 6}, Case{5, 5, 0, 7}}) {
    SCOPED_TRACE(testing::Message() << c.shownAtOnce << " shown, " << c.stillShowing << " showing, minimum "
                                    << c.minimum);
    // The peak is remembered by the pool, so a new engine and pool keep one case from raising the
    // next one's result.
    TestEngine fresh;
    auto& pool = fresh.scene().CreateObject("Effects").AddComponent<EffectControl>();
    pool.prefabs = {EffectTemplate("Stars", 1)};
    pool.Initialize();
    std::vector<engine::SceneObject*> shown;
    for (int i = 0; i < c.shownAtOnce; ++i) shown.push_back(pool.SetWorld("Stars", {}));
    // The first stillShowing copies stay active; the rest are switched off as if they had played
    // out.
    for (int i = c.stillShowing; i < c.shownAtOnce; ++i) shown[static_cast<size_t>(i)]->SetActive(false);
    pool.PrepareForLevel(c.minimum);
    int free = 0;
    for (int i = 0; i < pool.transform().childCount(); ++i)
      if (!pool.transform().GetChild(i)->object().activeSelf()) ++free;
    EXPECT_EQ(free, c.freeAfter);
    EXPECT_EQ(pool.PoolSize("Stars"), c.stillShowing + c.freeAfter);
    EXPECT_EQ(pool.PeakInUse("Stars"), c.shownAtOnce);
    // A level's worth of blows then takes copies without making any.
    const int32_t before = pool.PoolSize("Stars");
    // This takes exactly the free copies; one more call would make the pool grow.
    for (int i = 0; i < c.freeAfter; ++i) pool.SetWorld("Stars", {});
    EXPECT_EQ(pool.PoolSize("Stars"), before);
  }
}

TEST(HierarchyPath, LeavesTheTopmostAncestorOut) {
  TestEngine t;
  auto& root = t.scene().CreateObject("Root");
  auto& b = t.scene().CreateObject("B", &root.transform());
  auto& c = t.scene().CreateObject("C", &b.transform());
  EXPECT_EQ(NewGame::GetHierarchyPath(c), "B/C");
  EXPECT_EQ(NewGame::GetHierarchyPath(b), "B");
  // A root's path has no slash to cut at, so its name is returned whole.
  EXPECT_EQ(NewGame::GetHierarchyPath(root), "Root");
  // The cut falls on the first slash, even one inside the root's own name.
  root.SetName("World/Root");
  // The full path is World/Root/B/C, and only the part up to its first slash is dropped.
  EXPECT_EQ(NewGame::GetHierarchyPath(c), "Root/B/C");
}

}  // namespace
