#include "game/bot/CombatBot.h"

#include "engine/app/Engine.h"
#include "game/combat/EnemyManager.h"
#include "game/combat/Enemy_Cavalry.h"
#include "game/combat/Enemy_Zako.h"
#include "game/combat/MeleeWeapon_Hammer.h"
#include "tests/game/combat/CombatRigs.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using engine::Vector2;
using engine::Vector3;
using testing_support::QuietLog;
using testing_support::TempDir;

namespace {

/// An engine as the program's --bot makes it (or not), a rider whose anchor is at the origin, the
/// level's enemy manager and the bot. Enemies stand still where they are put.
struct Arena {
  explicit Arena(bool autoplay) : engine(MakeEngine(autoplay, data)) {}

  static std::unique_ptr<engine::Engine> MakeEngine(bool autoplay, const TempDir& folder) {
    engine::EngineConfig config;
    config.dataDir = folder.path();
    config.autoplay = autoplay;
    return std::make_unique<engine::Engine>(config, std::make_unique<engine::ManualClock>(1.0 / 60.0));
  }
  NewGame::EnemyManager& MakeManager() {
    auto& m = scene.CreateObject("Enemies", &rig.level.transform()).AddComponent<NewGame::EnemyManager>();
    m.level = &rig.level;
    return m;
  }
  /// A kinematic centre body at `at` under a new enemy object.
  engine::RigidBody& Centre(engine::SceneObject& enemy, const char* name, Vector3 at) {
    auto& centre = scene.CreateObject(name, &enemy.transform());
    centre.transform().SetPosition(at);
    auto& body = centre.AddComponent<engine::RigidBody>();
    body.SetIsKinematic(true);
    return body;
  }
  NewGame::Enemy_Zako& AddSoldier(Vector3 at) {
    auto& object = scene.CreateObject("Zako", &manager.transform());
    auto& zako = object.AddComponent<NewGame::Enemy_Zako>();
    zako.pidManager = &object.AddComponent<NewGame::PidManager>();  // no goals: it stands still
    zako.centerObjectRigidbody = &Centre(object, "Hips", at);
    return zako;
  }
  /// An enemy rider at `at` whose lance point lies `reach` metres along `heading` (x, z).
  NewGame::Enemy_Cavalry& AddRider(Vector3 at, Vector2 heading, float reach = 2) {
    auto& object = scene.CreateObject("EnemyRider", &manager.transform());
    auto& rider = object.AddComponent<NewGame::Enemy_Cavalry>();
    rider.humanPidManager = &object.AddComponent<NewGame::PidManager>();  // no goals: it stands still
    rider.horsePidManager = rider.humanPidManager;
    rider.horseJumpTargetTypes = {NewGame::PidControlTargetType::LeftFoot};
    rider.centerObjectRigidbody = &Centre(object, "Chest", at);
    engine::RigidBody& point = Centre(object, "Lance", at + Vector3{heading.x, 0, heading.y} * reach);
    point.object().AddComponent<NewGame::MeleeWeapon_Hammer>().ownershipType = NewGame::OwnershipType::Enemy;
    return rider;
  }
  Vector2 Stick() const { return rig.stick.Direction(); }
  /// The mount hops in the next frame: while circling, the bot points the stick the way to go.
  bool NextFrameHops() const { return rig.player.JumpTimer() + 1.0f / 60 > rig.player.defaultJumpFrequency; }
  /// Steps at least `seconds`, ending on a frame after which the mount does not hop.
  void Run(float seconds, const std::function<void(int)>& beforeFrame = {}) {
    for (int frame = 0; frame < static_cast<int>(seconds * 60) || NextFrameHops(); ++frame) {
      if (beforeFrame) beforeFrame(frame);
      engine->Frame();
    }
  }

  QuietLog log;
  TempDir data;
  std::unique_ptr<engine::Engine> engine;
  engine::Scene& scene = engine->scene();
  combat_testing::RiderRig rig{scene};
  NewGame::CombatBot& bot = scene.CreateObject("Bot").AddComponent<NewGame::CombatBot>();
  NewGame::EnemyManager& manager = MakeManager();
};

/// Two foot soldiers: one 5 m away, one 8 m away.
template <bool Autoplay>
class BotScene : public ::testing::Test {
 protected:
  Arena arena{Autoplay};
  engine::Engine* engine = arena.engine.get();
  NewGame::CombatBot& bot = arena.bot;
  NewGame::Enemy_Zako& near = arena.AddSoldier({3, 0, 4});
  NewGame::Enemy_Zako& far = arena.AddSoldier({-8, 0, 0});
  Vector2 Stick() const { return arena.Stick(); }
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

TEST_F(CombatBotTest, OnTheFrameBeforeEachHopPointsTheCirclingStickAtTheEnemy) {
  bot.circleDistance = 6;
  int hops = 0;
  for (int frame = 0; frame < 90; ++frame) {
    const bool hopNext = arena.NextFrameHops();
    engine->Frame();
    if (!arena.NextFrameHops()) continue;
    // Set for the hop's frame: towards the soldier at (3, 4).
    ++hops;
    EXPECT_NEAR(Stick().x, 0.6f, 1e-4f) << frame;
    EXPECT_NEAR(Stick().y, 0.8f, 1e-4f) << frame;
    if (hopNext) ADD_FAILURE() << "two hops in a row at frame " << frame;
  }
  EXPECT_GE(hops, 2);
}

TEST(CombatBotGivingUp, DropsAnEnemyCircledWithoutABlowUnlessBlowsKeepLanding) {
  struct Case {
    const char* name;
    bool blowsLand;
  };
  for (const Case& c : {Case{"no blow lands", false}, Case{"a blow lands every half second", true}}) {
    SCOPED_TRACE(c.name);
    Arena arena{true};
    arena.bot.circleDistance = 6;
    arena.bot.giveUpSeconds = 1;
    NewGame::Enemy_Zako& close = arena.AddSoldier({3, 0, 4});
    arena.AddSoldier({-8, 0, 0});
    arena.Run(2, [&](int frame) {
      if (c.blowsLand && frame % 30 == 0) close.CountBlow();
    });
    const Vector2 stick = arena.Stick();
    EXPECT_NEAR(stick.magnitude(), 1, 1e-4f);
    if (c.blowsLand) {
      // Still sweeping round the first soldier.
      EXPECT_LT(Vector2::Dot(stick, {-1, 0}), 0.999f) << stick.x << ", " << stick.y;
    } else {
      // Off to the far one.
      EXPECT_NEAR(stick.x, -1, 1e-4f);
      EXPECT_NEAR(stick.y, 0, 1e-4f);
    }
  }
}

TEST(CombatBotAgainstALance, RidesOutOfTheLanceLaneAndRoundToTheRidersFlank) {
  struct Case {
    const char* name;
    Vector2 heading;  // of the rider standing 6 m ahead of the player's
  };
  for (const Case& c : {Case{"facing the player", {0, -1}}, Case{"facing away", {0, 1}}}) {
    SCOPED_TRACE(c.name);
    Arena arena{true};
    arena.AddRider({0, 0, 6}, c.heading);
    arena.engine->Frame();
    const Vector2 stick = arena.Stick();
    EXPECT_NEAR(stick.magnitude(), 1, 1e-4f);
    if (c.heading.y < 0) {
      // Across the lane the lance sweeps, not along it.
      EXPECT_LT(std::fabs(stick.y), 0.2f) << stick.x << ", " << stick.y;
    } else {
      // On towards it, but for one side of it rather than its back.
      EXPECT_GT(stick.y, 0.7f) << stick.x << ", " << stick.y;
      EXPECT_GT(std::fabs(stick.x), 0.15f) << stick.x << ", " << stick.y;
    }
  }
}

}  // namespace
