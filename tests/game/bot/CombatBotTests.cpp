#include "game/bot/CombatBot.h"

#include "engine/app/Engine.h"
#include "game/combat/EnemyManager.h"
#include "game/combat/Enemy_Zako.h"
#include "tests/game/combat/CombatRigs.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using engine::Vector2;
using engine::Vector3;
using testing_support::QuietLog;
using testing_support::TempDir;

namespace {

/// An engine as the program's --bot makes it (or not), a rider whose anchor is at the origin, two
/// foot soldiers under the level's enemy manager and the bot.
template <bool Autoplay>
class BotScene : public ::testing::Test {
 protected:
  QuietLog log;
  TempDir data;
  std::unique_ptr<engine::Engine> engine = MakeEngine(Autoplay);
  engine::Scene& scene = engine->scene();
  combat_testing::RiderRig rig{scene};
  NewGame::CombatBot& bot = scene.CreateObject("Bot").AddComponent<NewGame::CombatBot>();
  NewGame::EnemyManager& manager = MakeManager();
  NewGame::Enemy_Zako& near = AddSoldier({3, 0, 4});
  NewGame::Enemy_Zako& far = AddSoldier({-8, 0, 0});

  std::unique_ptr<engine::Engine> MakeEngine(bool autoplay) {
    engine::EngineConfig config;
    config.dataDir = data.path();
    config.autoplay = autoplay;
    return std::make_unique<engine::Engine>(config, std::make_unique<engine::ManualClock>(1.0 / 60.0));
  }
  NewGame::EnemyManager& MakeManager() {
    auto& m = scene.CreateObject("Enemies", &rig.level.transform()).AddComponent<NewGame::EnemyManager>();
    m.level = &rig.level;
    return m;
  }
  NewGame::Enemy_Zako& AddSoldier(Vector3 at) {
    auto& object = scene.CreateObject("Zako", &manager.transform());
    auto& zako = object.AddComponent<NewGame::Enemy_Zako>();
    zako.pidManager = &object.AddComponent<NewGame::PidManager>();  // no goals: it stands still
    auto& centre = scene.CreateObject("Hips", &object.transform());
    centre.transform().SetPosition(at);
    zako.centerObjectRigidbody = &centre.AddComponent<engine::RigidBody>();
    zako.centerObjectRigidbody->SetIsKinematic(true);
    return zako;
  }
  Vector2 Stick() const { return rig.stick.Direction(); }
};

using CombatBotTest = BotScene<true>;
using CombatBotWithoutAutoplayTest = BotScene<false>;

TEST_F(CombatBotWithoutAutoplayTest, LeavesTheStickAlone) {
  engine->Frame();
  EXPECT_EQ(Stick(), Vector2::zero());
}

TEST_F(CombatBotTest, HoldsTheStickTowardsTheNearestLivingEnemy) {
  engine->Frame();
  EXPECT_NEAR(Stick().x, 0.6f, 1e-4f);
  EXPECT_NEAR(Stick().y, 0.8f, 1e-4f);
  near.health = 0;  // its own next update marks it dead
  engine->Frame();
  engine->Frame();
  EXPECT_NEAR(Stick().x, -1, 1e-4f);
  EXPECT_NEAR(Stick().y, 0, 1e-4f);
}

TEST_F(CombatBotTest, CirclesTheStickOnceCloseAndLetsGoWhenNoEnemyIsLeft) {
  bot.circleDistance = 6;
  engine->Frame();
  const Vector2 first = Stick();
  engine->Frame();
  const Vector2 second = Stick();
  EXPECT_NEAR(first.magnitude(), 1, 1e-4f);
  EXPECT_NEAR(second.magnitude(), 1, 1e-4f);
  // 720 degrees a second: 12 degrees a frame.
  const float turned = std::acos(engine::Clamp(Vector2::Dot(first, second), -1.0f, 1.0f)) * engine::Rad2Deg;
  EXPECT_NEAR(turned, 12, 0.1f);

  near.health = 0;
  far.health = 0;
  engine->Frame();
  engine->Frame();
  EXPECT_EQ(Stick(), Vector2::zero());
}

}  // namespace
