/*
 * Drops, throws and hand-feeds bodies onto a lawn and counts the dust puffs a GroundImpact
 * component raises. Each test gets a fresh scene with the lawn and an effect pool; the component
 * is added to an object, frames are stepped, and the result is read from shown() or from the
 * pool's children. The cases cover speed, what was struck, triggers, the cooldown and an effect
 * name the pool does not have.
 */
#include "game/effects/GroundImpact.h"

#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Prefab.h"
#include "game/effects/EffectControl.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using engine::Vector3;
using NewGame::EffectControl;
using NewGame::GroundImpact;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

/// A lawn (a still box whose top is at y = 0) and an effect pool holding "ImpactDust".
class GroundImpactTest : public ::testing::Test {
 protected:
  QuietLog log;
  TestEngine t{0.02};
  // Built from t, so it must stay declared after it: members are initialised in the order written.
  EffectControl& pool = t.scene().CreateObject("Effects").AddComponent<EffectControl>();

  void SetUp() override {
    auto dust = std::make_shared<engine::Prefab>();
    dust->templateScene().CreateObject("ImpactDust");
    pool.prefabs = {dust};
    pool.Initialize();
    auto& ground = t.scene().CreateObject("Ground");
    // The box is 1 high and centred at -0.5, which puts its top at 0. It gets no RigidBody, unlike
    // the crate further down.
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<engine::BoxCollider>().size = {20, 1, 20};
  }
  /// A 0.3 m ball at a height, falling.
  engine::SceneObject& Ball(Vector3 at) {
    auto& ball = t.scene().CreateObject("Ball");
    ball.transform().SetPosition(at);
    ball.AddComponent<engine::RigidBody>();
    ball.AddComponent<engine::SphereCollider>().radius = 0.3f;
    return ball;
  }
  std::vector<Vector3> Shown() const {
    std::vector<Vector3> at;
    for (engine::Transform* instance : pool.transform().children())
      if (instance->object().activeSelf()) at.push_back(instance->position());
    return at;
  }
};

TEST_F(GroundImpactTest, AHardLandingOnTheGroundPuffsDustWhereItTouchedAndASoftOneDoesNot) {
  struct Case {
    const char* name;
    float height;  // of the ball's lowest point above the lawn
    int puffs;
  };
  // Landing speeds: sqrt(2 g h) = 2.4 and 7.7 m/s against the 5 m/s needed.
  for (Case c : {Case{"dropped 0.3 m", 0.3f, 0}, Case{"dropped 3 m", 3, 1}}) {
    SCOPED_TRACE(c.name);
    // Puffs left from the earlier drop are switched off, so Shown() returns this drop's alone.
    for (engine::Transform* instance : pool.transform().children()) instance->object().SetActive(false);
    auto& ball = Ball({2, 0.3f + c.height, 1});
    auto& impact = ball.AddComponent<GroundImpact>();
    // The 3 m fall takes sqrt(2 * 3 / 9.81) = 0.78 s, so both balls have landed by 1.2 s.
    t.StepSeconds(1.2);
    EXPECT_EQ(impact.shown(), c.puffs);
    if (c.puffs == 1) {
      const std::vector<Vector3> at = Shown();
      ASSERT_EQ(at.size(), 1u);  // the puff is the pool's, not a copy of its own
      EXPECT_NEAR(at[0].x, 2, 0.05f);
      EXPECT_NEAR(at[0].y, 0, 0.05f);
      EXPECT_NEAR(at[0].z, 1, 0.05f);
    }
    t.scene().Destroy(ball);
    t.StepFrames(1);
  }
}

TEST_F(GroundImpactTest, ABodyStrikingAnotherBodyRaisesNoDust) {
  // A heavy floating crate: a soldier knocked into a horse is the fight's business, not dust.
  auto& crate = t.scene().CreateObject("Crate");
  crate.transform().SetPosition({0, 1, 0});
  auto& body = crate.AddComponent<engine::RigidBody>();
  body.SetUseGravity(false);
  body.SetMass(500);
  crate.AddComponent<engine::BoxCollider>().size = {2, 0.5f, 2};
  // The ball's underside falls 3.45 m, from 4.7 to the crate's top at 1.25, and meets it at about
  // 8.2 m/s after 0.84 s. That is over the 5 m/s needed, so a count of 0 cannot come from a soft
  // landing.
  auto& impact = Ball({0, 5, 0}).AddComponent<GroundImpact>();
  t.StepSeconds(1);
  EXPECT_EQ(impact.shown(), 0);
}

TEST_F(GroundImpactTest, ATriggerVolumeRaisesDustOnlyWhenAskedTo) {
  // The hammer's head is a trigger: it passes into the lawn instead of landing on it.
  for (bool fromTriggers : {false, true}) {
    SCOPED_TRACE(fromTriggers ? "asked" : "not asked");
    auto& head = t.scene().CreateObject("Head");
    head.transform().SetPosition({0, 1, 0});
    head.AddComponent<engine::RigidBody>().SetVelocity({0, -8, 0});
    head.AddComponent<engine::SphereCollider>().isTrigger = true;
    auto& impact = head.AddComponent<GroundImpact>();
    impact.fromTriggers = fromTriggers;
    // At 8 units per second and gaining, the head's centre passes the lawn's top after about 0.12
    // s.
    t.StepSeconds(0.3);
    EXPECT_EQ(impact.shown(), fromTriggers ? 1 : 0);
    t.scene().Destroy(head);
    t.StepFrames(1);
  }
}

TEST_F(GroundImpactTest, OneLandingTouchingManyTimesPuffsOnceUntilTheCooldownIsOver) {
  auto& ball = Ball({0, 0.3f, 0});
  // Kinematic, so it does not fall and the collisions handed over below are the ones counted.
  ball.GetComponent<engine::RigidBody>()->SetIsKinematic(true);
  auto& impact = ball.AddComponent<GroundImpact>();
  impact.cooldown = 0.3f;
  engine::Collision thud;
  thud.collider = t.scene().Find("Ground")->GetComponent<engine::Collider>();
  thud.object = t.scene().Find("Ground");
  thud.relativeVelocity = {0, 9, 0};
  thud.contacts.push_back({{0, 0, 0}, {0, 1, 0}});
  t.StepFrames(1);
  impact.OnCollision(thud);
  impact.OnCollision(thud);
  t.StepSeconds(0.2);
  impact.OnCollision(thud);
  EXPECT_EQ(impact.shown(), 1);
  // This makes 0.4 s since the puff but only 0.2 s since the ignored touch: a second puff shows
  // that ignored touches do not restart the 0.3 s cooldown.
  t.StepSeconds(0.2);
  impact.OnCollision(thud);
  EXPECT_EQ(impact.shown(), 2);
}

TEST_F(GroundImpactTest, WithoutTheEffectInThePoolNothingIsShownAndNothingBreaks) {
  GroundImpact& impact = Ball({0, 4, 0}).AddComponent<GroundImpact>();
  impact.effect = "NoSuchEffect";
  t.StepSeconds(1.2);
  EXPECT_EQ(impact.shown(), 0);
  // No instance was made either, though the ball hits at about 8.5 m/s.
  EXPECT_EQ(pool.transform().childCount(), 0);
}

}  // namespace
