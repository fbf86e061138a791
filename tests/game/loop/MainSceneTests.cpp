/*
 * Runs the game's main scene in a test engine and checks that its parts reach each other: the
 * first level, the canvas, pointer input, the retry button and the pooled effects. The fixture
 * loads the scene and steps a frame before it fetches the manager, and every test starts from that
 * point. Pointer events are only queued when pushed, so a tap is a push and a step for the press,
 * then the same for the release.
 */
#include "engine/ui/CanvasScaler.h"
#include "game/effects/EffectControl.h"
#include "game/loop/GameManager.h"
#include "game/loop/Level.h"
#include "game/loop/Main.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::LogLevel;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

/// The game's own main scene, loaded as the program loads it.
class MainScene : public ::testing::Test {
 protected:
  // A fatal failure here keeps GoogleTest from running the test body, so no test goes on with a
  // null manager.
  void SetUp() override {
    ASSERT_TRUE(t.engine().LoadScene("Scenes/Main"));
    t.StepFrames(1);
    manager = &NewGame::Main::GameManager();
  }
  NewGame::Level* CurrentLevel() {
    // A level marked for destruction can still be found, so it is skipped; otherwise the old level
    // could be taken for the current one after a retry.
    for (NewGame::Level* level : t.scene().FindAll<NewGame::Level>())
      if (!level->object().destroyPending()) return level;
    return nullptr;
  }

  QuietLog log;
  TestEngine t;
  NewGame::GameManager* manager = nullptr;
};

TEST_F(MainScene, WiresEveryPieceAndStartsTheFirstLevelWithoutWarnings) {
  EXPECT_EQ(log.Count(LogLevel::Warning), 0) << ::testing::PrintToString(log.Messages(LogLevel::Warning));
  EXPECT_EQ(log.Count(LogLevel::Error), 0) << ::testing::PrintToString(log.Messages(LogLevel::Error));
  EXPECT_EQ(log.Count(LogLevel::Exception), 0) << ::testing::PrintToString(log.Messages(LogLevel::Exception));
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[Runtime] Instantiated level from LevelTable: CombatLevel1 (Index: 0)"));
  ASSERT_NE(CurrentLevel(), nullptr);
  EXPECT_EQ(CurrentLevel()->object().name(), "CombatLevel1");
  EXPECT_FALSE(NewGame::Main::GameSettings().RecordMode());
  EXPECT_EQ(&NewGame::Main::CpiTestKit().object(), t.scene().Find("CpiKit"));
  // The default screen is portrait, taller than the base ratio: the canvas follows its width.
  auto* scaler = t.scene().FindFirst<engine::CanvasScaler>();
  ASSERT_NE(scaler, nullptr);
  EXPECT_FLOAT_EQ(scaler->matchWidthOrHeight(), 0);
}

TEST_F(MainScene, ATapOnTheScreenReachesTheGameManagersPointerActions) {
  std::vector<engine::Vector3> downs, ups;
  manager->OnPointerDownAction = [&](engine::Vector3 p) { downs.push_back(p); };
  manager->OnPointerUpAction = [&](engine::Vector3 p) { ups.push_back(p); };
  // Away from the retry button, on the full-screen input area.
  t.engine().input().PushPointer({0, engine::PointerEvent::Phase::Down, {100, 200}});
  t.StepFrames(1);
  t.engine().input().PushPointer({0, engine::PointerEvent::Phase::Up, {100, 200}});
  t.StepFrames(1);
  ASSERT_EQ(downs.size(), 1u);
  ASSERT_EQ(ups.size(), 1u);
  // The screen position arrives unscaled as x and y, with z left at zero.
  EXPECT_FLOAT_EQ(downs[0].x, 100);
  EXPECT_FLOAT_EQ(downs[0].y, 200);
  EXPECT_FLOAT_EQ(downs[0].z, 0);
  EXPECT_FLOAT_EQ(ups[0].x, 100);
}

TEST_F(MainScene, ATapOnTheRetryButtonRebuildsTheLevel) {
  NewGame::Level* first = CurrentLevel();
  engine::SceneObject* button = t.scene().Find("Canvas/RetryButton");
  ASSERT_NE(button, nullptr);
  const auto corners = engine::EnsureRectTransform(*button).GetWorldCorners();
  // Corners 0 and 2 lie diagonally opposite, so their midpoint is the button's centre wherever its
  // pivot is.
  const engine::Vector3 centre = (corners[0] + corners[2]) * 0.5f;
  t.engine().input().PushPointer({0, engine::PointerEvent::Phase::Down, {centre.x, centre.y}});
  t.StepFrames(1);
  // The press alone must not rebuild anything; the retry happens on the release.
  EXPECT_EQ(CurrentLevel(), first);
  t.engine().input().PushPointer({0, engine::PointerEvent::Phase::Up, {centre.x, centre.y}});
  t.StepFrames(2);
  // The rebuilt level has the same name as the old one, so only the object's identity shows the
  // change.
  EXPECT_NE(CurrentLevel(), first);
  EXPECT_EQ(CurrentLevel()->object().name(), "CombatLevel1");
}

TEST_F(MainScene, ThePooledEffectsReturnToTheirPoolOnceTheyHavePlayed) {
  NewGame::EffectControl* effects = manager->EffectControl();
  ASSERT_NE(effects, nullptr);
  // Other pools (dust under the hooves) may grow while the level idles; these two stay at ten each.
  auto instances = [&](const std::string& name) {
    int count = 0;
    // The comparison adds one for each child with that name, active or not.
    for (engine::Transform* child : effects->transform().children()) count += child->object().name() == name;
    return count;
  };
  for (const char* name : {"HitMagicalStars_Rainbow", "ConfettiEffect"}) {
    ASSERT_EQ(instances(name), 10) << name;
    engine::SceneObject* shown = effects->SetWorld(name, {0, 1, 0});
    ASSERT_NE(shown, nullptr) << name;
    EXPECT_TRUE(shown->activeSelf());
    // The confetti rains for a few seconds over the level-complete overlay.
    t.StepSeconds(4);
    EXPECT_FALSE(shown->activeSelf()) << name;
    // Getting the same object back, with the count still ten, shows that the finished effect was
    // reused and no new one was made.
    EXPECT_EQ(effects->SetWorld(name, {}), shown) << name;
    EXPECT_EQ(instances(name), 10) << name;
  }
}

}  // namespace
