/*
 * Checks how a Cavalry mount turns its bodies about a pivot, and how a rider's colliders are told
 * to ignore the horses. RotatePidRigidbodies moves the mount's heading part of the way towards the
 * stick's direction and asks the bodies to follow; they arrive at the next physics step, so the
 * tests step a frame before reading positions. The collider tests need no running engine: they run
 * an authoring command on a bare scene and read the exclude masks and the log.
 */
#include "game/combat/CavalryBase.h"
#include "game/combat/CavalryManBase.h"

#include "engine/core/ObjectLayers.h"
#include "engine/data/AuthoringCommands.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::RigidBody;
using engine::Vector2;
using engine::Vector3;
using NewGame::Cavalry;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

/// Steering input whose target heading is `degrees` (atan2(-x, y)).
Vector2 Heading(float degrees) { return {-std::sin(degrees * engine::Deg2Rad), std::cos(degrees * engine::Deg2Rad)}; }

/// A mount with its pivot at (1, 0, 1) and gravity-free bodies; one physics step per frame.
class CavalryTest : public ::testing::Test {
 protected:
  QuietLog log;
  TestEngine t{0.02};
  Cavalry& mount = t.scene().CreateObject("Mount").AddComponent<Cavalry>();
  engine::Transform& pivot = t.scene().CreateObject("Pivot").transform();

  RigidBody& AddBody(Vector3 position) {
    auto& object = t.scene().CreateObject("Part");
    object.transform().SetPosition(position);
    auto& body = object.AddComponent<RigidBody>();
    // Without gravity, the turn is the only thing that moves a body, so its position can be
    // compared exactly.
    body.SetUseGravity(false);
    mount.pidRigidbodies.emplace_back(&body);
    return body;
  }
  void SetUp() override {
    pivot.SetPosition({1, 0, 1});
    mount.rotationAxisTransform = &pivot;
  }
};

TEST_F(CavalryTest, SteeringRightTurnsTheFormationByATenthOfTheWayPerCallAboutThePivot) {
  RigidBody& front = AddBody({1, 2, 3});  // 2 m in front of the pivot, 2 m up
  t.StepFrames(1);
  mount.RotatePidRigidbodies({1, 0});
  // Stick right means a heading of atan2(-1, 0) = -90 degrees, and a tenth of that is -9.
  EXPECT_NEAR(mount.currentRotationAngle(), -9, 1e-5f);
  t.StepFrames(1);  // the move takes effect at the next physics step
  // The body starts 2 m in front of the pivot at (1, 1), so it should end near x = 1.313, z =
  // 2.975. Its height stays at 2 because the turn is about the vertical.
  const float a = -9 * engine::Deg2Rad;
  EXPECT_NEAR(front.position().x, 1 - std::sin(a) * 2, 1e-4f);
  EXPECT_NEAR(front.position().y, 2, 1e-5f);
  EXPECT_NEAR(front.position().z, 1 + std::cos(a) * 2, 1e-4f);
}

TEST_F(CavalryTest, ShortInputsAreIgnored) {
  AddBody({1, 0, 3});
  t.StepFrames(1);
  mount.RotatePidRigidbodies({0, 0.05f});
  mount.RotatePidRigidbodies({0.0999f, 0});
  EXPECT_EQ(mount.currentRotationAngle(), 0);
  // Exactly 0.1 is enough. Past that limit the length no longer counts: the step is the same 9
  // degrees as for a full push.
  mount.RotatePidRigidbodies({0.1f, 0});
  EXPECT_NEAR(mount.currentRotationAngle(), -9, 1e-5f);
}

TEST_F(CavalryTest, TheHeadingTakesTheShortWayRoundAndSnapsWhenTheRateCoversAStep) {
  AddBody({1, 0, 3});
  t.StepFrames(1);
  mount.rotationLerpSpeed = 50;  // 50 x 0.02 = 1: straight to the target
  mount.RotatePidRigidbodies(Heading(-170));
  EXPECT_NEAR(mount.currentRotationAngle(), -170, 1e-3f);
  mount.rotationLerpSpeed = 5;
  mount.RotatePidRigidbodies(Heading(170));  // -20 degrees away, not +340
  // A tenth of -20 is -2, giving -172. The long way round would have given -170 + 34 = -136.
  EXPECT_NEAR(mount.currentRotationAngle(), -172, 1e-3f);
}

TEST_F(CavalryTest, AMissingBodyIsSkippedAndTheOthersStillTurn) {
  // Put in ahead of the real body, so the loop has to get past the gap to reach it.
  mount.pidRigidbodies.emplace_back(nullptr);
  RigidBody& side = AddBody({3, 0, 1});  // 2 m east of the pivot
  t.StepFrames(1);
  mount.rotationLerpSpeed = 50;
  mount.RotatePidRigidbodies({0, -1});  // straight back: +180 degrees
  t.StepFrames(1);
  // Half a turn about (1, 1) carries the body from 2 m east to 2 m west, with z unchanged.
  EXPECT_NEAR(side.position().x, -1, 1e-4f);
  EXPECT_NEAR(side.position().z, 1, 1e-4f);
}

TEST_F(CavalryTest, WithoutPivotOrBodiesNothingTurns) {
  t.StepFrames(1);
  // The pivot is set but the list of bodies is empty. The heading has to stay put as well, not
  // just the bodies.
  mount.RotatePidRigidbodies({1, 0});
  EXPECT_EQ(mount.currentRotationAngle(), 0);
  AddBody({1, 0, 3});
  // Now the other way round: a body to turn, but nothing to turn it about.
  mount.rotationAxisTransform = nullptr;
  mount.RotatePidRigidbodies({1, 0});
  EXPECT_EQ(mount.currentRotationAngle(), 0);
}

TEST_F(CavalryTest, ThePivotIsLevelledEveryFrameWithItsYawKept) {
  pivot.SetRotation(engine::Quaternion::Euler(20, 35, -10));
  const Vector3 forward = pivot.forward();
  t.StepFrames(1);
  const Vector3 levelled = pivot.rotation() * Vector3::forward();
  EXPECT_NEAR(levelled.y, 0, 1e-5f);
  // Only x and z enter the angle, so the pitch in the old forward direction does not disturb the
  // comparison of yaw.
  EXPECT_NEAR(std::atan2(levelled.x, levelled.z), std::atan2(forward.x, forward.z), 1e-4f);
  // The forward direction alone cannot reveal a leftover roll; the up direction can.
  EXPECT_NEAR((pivot.rotation() * Vector3::up() - Vector3::up()).magnitude(), 0, 1e-5f);
}

/// At 60 frames a second some frames have no physics step; a move asked for on one of them once
/// replaced the waiting one, and a half turn ended about 23 degrees short of the heading.
TEST(CavalryFrameRates, TheBodiesEndAtTheHeadingWhateverTheFrameRate) {
  // At 60 a second some frames pass without a physics step, while at 15 each frame covers several.
  for (const double fps : {60.0, 15.0}) {
    SCOPED_TRACE(fps);
    QuietLog log;
    TestEngine t(1.0 / fps);
    Cavalry& mount = t.scene().CreateObject("Mount").AddComponent<Cavalry>();
    engine::Transform& pivot = t.scene().CreateObject("Pivot").transform();
    mount.rotationAxisTransform = &pivot;
    auto& object = t.scene().CreateObject("Part");
    object.transform().SetPosition({0, 0, 2});
    auto& body = object.AddComponent<RigidBody>();
    body.SetUseGravity(false);
    mount.pidRigidbodies.emplace_back(&body);
    t.StepFrames(1);
    for (int frame = 0; frame < static_cast<int>(2 * fps); ++frame) {
      // One degree short of a half turn, which keeps the short way round unambiguous and the
      // angles compared below clear of the jump between 180 and -180.
      mount.RotatePidRigidbodies(Heading(179));
      t.StepFrames(1);
    }
    EXPECT_NEAR(mount.currentRotationAngle(), 179, 0.5f);
    const Vector3 p = body.position();
    // Heading h puts the front at (-sin h, cos h) * 2.
    EXPECT_NEAR(std::atan2(-p.x, p.z) * engine::Rad2Deg, mount.currentRotationAngle(), 0.5f);
    // Many small turns must not pull the body inwards or let it drift outwards: it started 2 m
    // from the pivot.
    EXPECT_NEAR(std::hypot(p.x, p.z), 2, 1e-3f);
  }
}

TEST(RiderCollisionSetup, SetExcludeCollisionMakesEveryActiveColliderIgnoreOnlyTheHorses) {
  QuietLog log;
  engine::Scene scene(nullptr, "Authoring", false);
  auto& rider = scene.CreateObject("Rider");
  auto& man = rider.AddComponent<NewGame::DedazaVaduderMan>();
  auto& chest = rider.AddComponent<engine::BoxCollider>();
  // A different mask from before, to show that the command replaces it: afterwards the chest must
  // exclude the horses and nothing else.
  chest.excludeLayers = 1u << 3;
  auto& arm = scene.CreateObject("Arm", &rider.transform()).AddComponent<engine::CapsuleCollider>();
  auto& hidden = scene.CreateObject("Hidden", &rider.transform());
  auto& hiddenCollider = hidden.AddComponent<engine::SphereCollider>();
  // An inactive object's collider is passed over: its mask stays 0 and it is missing from the
  // rider's list.
  hidden.SetActive(false);

  ASSERT_TRUE(engine::AuthoringCommands::Run("set exclude collision", rider));
  const uint32_t horses = 1u << engine::Layers::NameToLayer("HorsePhysics");
  EXPECT_EQ(chest.excludeLayers, horses);
  EXPECT_EQ(arm.excludeLayers, horses);
  EXPECT_EQ(hiddenCollider.excludeLayers, 0u);
  ASSERT_EQ(man.colliders.size(), 2u);
  // The list holds the rider's own collider first, then the one on its child.
  EXPECT_EQ(man.colliders[0], &chest);
  EXPECT_EQ(man.colliders[1], &arm);

  auto& bare = scene.CreateObject("Bare");
  // With no rider component on the object, the command reports failure and logs an error that
  // names the object.
  EXPECT_FALSE(engine::AuthoringCommands::Run("set exclude collision", bare));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Bare"));
}

TEST(RiderCollisionSetup, WithoutAHorseLayerSetExcludeCollisionChangesNothingAndSaysWhy) {
  QuietLog log;
  // Layer names are shared by the whole process, so they are reset when the test ends, even if it
  // leaves early. Otherwise later tests would not find the horse layer.
  struct Restore {
    ~Restore() { engine::Layers::Reset(); }
  } restore;
  // Renaming the layer makes the lookup by its usual name fail.
  engine::Layers::SetName(engine::Layers::NameToLayer("HorsePhysics"), "Mounts");
  engine::Scene scene(nullptr, "Authoring", false);
  auto& rider = scene.CreateObject("Rider");
  auto& man = rider.AddComponent<NewGame::DedazaVaduderMan>();
  auto& chest = rider.AddComponent<engine::BoxCollider>();
  chest.excludeLayers = 1u << 3;

  engine::AuthoringCommands::Run("set exclude collision", rider);
  // The old mask must survive: the command has to find the layer before it touches any collider or
  // fills the rider's list.
  EXPECT_EQ(chest.excludeLayers, 1u << 3);
  EXPECT_TRUE(man.colliders.empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "set exclude collision: Rider: no layer is named HorsePhysics; colliders left as they are"));
}

}  // namespace
