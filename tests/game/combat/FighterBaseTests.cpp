/*
 * Checks what a fighter does with damage and pushes, using a subclass that adds nothing to the
 * base. TakeDamage changes the health and logs at once, but death is only noticed in the next
 * update, which also swaps the skin. Hit reads that same dead flag to choose which set of bodies
 * to push, so a test that needs a dead fighter must step a frame after the killing blow.
 */
#include "game/combat/FighterBase.h"

#include "engine/physics/RigidBody.h"
#include "engine/render/Renderer.h"
#include "tests/game/combat/CombatTestFighter.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <memory>

using combat_testing::TestFighter;
using engine::LogLevel;
using engine::RigidBody;
using engine::Vector3;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

/// A fighter named Zako with one target body and one death body, gravity off, 50 physics steps a second.
class FighterBaseTest : public ::testing::Test {
 protected:
  QuietLog log;
  TestEngine t{0.02};
  engine::SceneObject& object = t.scene().CreateObject("Zako");
  TestFighter& fighter = object.AddComponent<TestFighter>();
  // These initialisers call AddBody, which uses `t` and `object`, so both must be declared above.
  // The unequal masses show whether a push is divided by mass.
  RigidBody& alive = AddBody("Alive", 2);
  RigidBody& dead = AddBody("Dead", 1);

  RigidBody& AddBody(const char* name, float mass) {
    auto& body = t.scene().CreateObject(name, &object.transform()).AddComponent<RigidBody>();
    body.SetUseGravity(false);
    body.SetMass(mass);
    return body;
  }
  // One body in each list, so whichever of them moves tells which list a hit went through.
  void SetUp() override {
    fighter.targetRigidbodies = {&alive};
    fighter.deathRigidbodies = {&dead};
  }
};

TEST_F(FighterBaseTest, AKillingBlowCountsAsDeadOnlyFromTheNextUpdateAndSwapsTheSkinOnce) {
  auto& skin = t.scene().CreateObject("Skin", &object.transform()).AddComponent<engine::SkinnedMeshRenderer>();
  auto deadLook = std::make_shared<engine::Material>();
  fighter.skinnedMeshRenderer = &skin;
  fighter.deadMaterial = deadLook;
  t.StepFrames(1);

  // Exactly the full health. No frame has run yet, so the number is down while the flag and the
  // skin are unchanged.
  fighter.TakeDamage(100);
  EXPECT_EQ(fighter.Health(), 0);
  EXPECT_FALSE(fighter.IsDead());
  EXPECT_EQ(skin.material(), nullptr);

  t.StepFrames(1);
  EXPECT_TRUE(fighter.IsDead());
  EXPECT_EQ(skin.material(), deadLook);
  // The fighter drops its pointer once the skin is swapped, which keeps later updates from
  // swapping it again. The test's own reference stays good.
  EXPECT_EQ(fighter.skinnedMeshRenderer, nullptr);

  // Once applied, the skin is left alone: a later material stays.
  skin.SetMaterial(nullptr);
  // The fighter is still dead in this frame, so a repeated swap would bring the dead material
  // back.
  t.StepFrames(1);
  EXPECT_EQ(skin.material(), nullptr);
}

// Health is not clamped at either step: 100 - 0 = 100, 100 - 30 = 70, 70 + 5 = 75, 75 - 100 = -25.
TEST_F(FighterBaseTest, DamageIsLoggedWithTheRemainingHealthAndMayHealOrGoBelowZero) {
  fighter.TakeDamage(0);
  fighter.TakeDamage(30);
  fighter.TakeDamage(-5);
  fighter.TakeDamage(100);
  EXPECT_EQ(log.Messages(LogLevel::Info),
            (std::vector<std::string>{"Zako took 0 damage. Remaining health: 100", "Zako took 30 damage. Remaining health: 70",
                                      "Zako took -5 damage. Remaining health: 75",
                                      "Zako took 100 damage. Remaining health: -25"}));
  EXPECT_EQ(fighter.Health(), -25);
}

TEST_F(FighterBaseTest, AHitPushesTheTargetBodiesWithAnImpulseAlongTheUnitDirection) {
  // The direction is brought to unit length first, giving 4 / 2 = 2 m/s; used as it stands, it
  // would give 20. The velocity changes without a frame being stepped.
  fighter.Hit({0, 0, 10}, 4);  // impulse 4 N s on 2 kg
  EXPECT_NEAR(alive.velocity().z, 2, 1e-5f);
  EXPECT_EQ(dead.velocity(), Vector3::zero());
}

TEST_F(FighterBaseTest, AZeroDirectionOrEmptyArraysPushNothing) {
  fighter.Hit(Vector3::zero(), 4);
  EXPECT_EQ(alive.velocity(), Vector3::zero());
  fighter.targetRigidbodies.clear();
  fighter.deathRigidbodies.clear();
  fighter.Hit({1, 0, 0}, 4);
  // A push that was only queued would show up after this frame.
  t.StepFrames(1);
  EXPECT_EQ(alive.velocity(), Vector3::zero());
  EXPECT_EQ(dead.velocity(), Vector3::zero());
}

TEST_F(FighterBaseTest, ADeadFighterIsPushedThroughItsDeathBodiesAndStillCountsDamage) {
  fighter.TakeDamage(100);
  t.StepFrames(1);
  ASSERT_TRUE(fighter.IsDead());
  // Removes the line of the killing blow, leaving only what the dead fighter logs.
  log.Clear();
  // 3 N s on the 1 kg death body makes 3 m/s, and the target body, which a living fighter would be
  // pushed through, stays at rest.
  fighter.Hit({1, 0, 0}, 3);
  fighter.TakeDamage(10);
  EXPECT_NEAR(dead.velocity().x, 3, 1e-5f);
  EXPECT_EQ(alive.velocity(), Vector3::zero());
  EXPECT_TRUE(log.Contains(LogLevel::Info, "Zako took 10 damage. Remaining health: -10"));
}

}  // namespace
