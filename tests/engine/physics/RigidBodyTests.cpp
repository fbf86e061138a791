/*
 * Drives rigid bodies through fixed steps and compares the outcome with numbers worked out by
 * hand. The usual pattern is to create a body through the fixture, turn gravity off where it would
 * blur the result, push or move the body, call Steps and read it back. Forces, MovePosition and
 * edits of the transform wait for the next step, while SetPosition shows at once, so whether a
 * check stands before or after Steps is part of what it tests.
 */
#include "tests/engine/physics/PhysicsFixture.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

using namespace engine;
using namespace physics_tests;

namespace {

using PhysicsRigidBody = PhysicsTest;

TEST_F(PhysicsRigidBody, AFreeBodyFallsOneSecondAsSemiImplicitEulerPredicts) {
  // A dropped body. The loop's integrator (velocity first, then position) puts it
  // g·dt²·N(N+1)/2 below its start after N steps: ½gt² plus g·t·dt/2.
  RigidBody& body = Body("Ball", {0, 100, 0});
  const int n = 50;
  Steps(n);
  const float t1 = n * kStep;
  // Evaluated left to right in float, so no integer division cuts it short. With n = 50 this is
  // 1275 · g·dt², against 1250 · g·dt² for the closed form; the difference of 25 is the g·t·dt/2
  // that the second check allows for.
  const float discrete = kGravity * kStep * kStep * n * (n + 1) / 2;
  const float closedForm = 0.5f * kGravity * t1 * t1;
  EXPECT_NEAR(100 - body.position().y, discrete, 1e-3f);
  EXPECT_NEAR(100 - body.position().y, closedForm, kGravity * t1 * kStep / 2 + 1e-3f);
  EXPECT_NEAR(body.velocity().y, -kGravity * t1, 1e-3f);
  EXPECT_FLOAT_EQ(body.transform().position().y, body.position().y);
}

TEST_F(PhysicsRigidBody, EachForceModeChangesVelocityByItsOwnRule) {
  // Gravity off; one step of each mode on bodies of several masses.
  struct Case {
    ForceMode mode;
    float mass;
    Vector3 push;
    Vector3 expected;  // change of velocity after one step
  };
  // Impulse and Force divide by the mass; Force and Acceleration are scaled by the step. An
  // impulse of 7.5 · 3 on mass 7.5 gives 3, just as 0.5 · 3 does on mass 0.5, while a force of 10
  // on mass 40 gives 0.25 · kStep.
  const Case cases[] = {
      {ForceMode::Impulse, 0.5f, Vector3{0.5f * 3, 0, 0}, {3, 0, 0}},
      {ForceMode::Impulse, 7.5f, Vector3{7.5f * 3, 0, 0}, {3, 0, 0}},
      {ForceMode::VelocityChange, 0.5f, {0, 2, -1}, {0, 2, -1}},
      {ForceMode::VelocityChange, 40, {0, 2, -1}, {0, 2, -1}},
      {ForceMode::Acceleration, 0.5f, {10, 0, 0}, {10 * kStep, 0, 0}},
      {ForceMode::Acceleration, 40, {10, 0, 0}, {10 * kStep, 0, 0}},
      {ForceMode::Force, 2, {10, 0, 0}, {10 / 2.0f * kStep, 0, 0}},
      {ForceMode::Force, 40, {10, 0, 0}, {10 / 40.0f * kStep, 0, 0}},
  };
  for (const Case& c : cases) {
    RigidBody& body = Body("Body", {0, 0, 0}, c.mass);
    body.SetUseGravity(false);
    body.AddForce(c.push, c.mode);
    Steps(1);
    Vector3 v = body.velocity();
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << ", mass " << c.mass);
    EXPECT_NEAR(v.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(v.y, c.expected.y, 1e-5f);
    EXPECT_NEAR(v.z, c.expected.z, 1e-5f);
    scene().DestroyNow(body.object());
  }
}

TEST_F(PhysicsRigidBody, AForceActsForOneStepOnly) {
  RigidBody& body = Body("Body", {0, 0, 0}, 2);
  body.SetUseGravity(false);
  body.AddForce({4, 0, 0});
  Steps(3);
  // A force that stayed on would give 6 · kStep after three steps instead of 2 · kStep. The value
  // also shows that AddForce without a mode means Force.
  EXPECT_NEAR(body.velocity().x, 4 / 2.0f * kStep, 1e-6f);
}

TEST_F(PhysicsRigidBody, AngularVelocityChangeTurnsTheBodyAtThatRate) {
  RigidBody& body = Body("Spinner", {0, 0, 0});
  Box(body.object(), {1, 1, 1});
  body.SetUseGravity(false);
  // Drag would wear the rate down, and the angle below counts on a constant 2 rad/s: ten steps
  // turn the body by 20 · kStep radians.
  body.SetAngularDrag(0);
  body.AddTorque({0, 2, 0}, ForceMode::VelocityChange);
  Steps(10);
  EXPECT_NEAR(body.angularVelocity().y, 2, 1e-4f);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), body.rotation()), Rad2Deg * 2 * 10 * kStep, 0.01f);
}

TEST_F(PhysicsRigidBody, MovePositionTakesEffectOnlyAtTheNextStep) {
  RigidBody& body = Body("Mover", {0, 0, 0});
  body.SetUseGravity(false);
  body.MovePosition({3, 1, 0});
  // The target is only pending so far: neither the body nor its transform may show it before a
  // step has run.
  EXPECT_EQ(body.position(), (Vector3{0, 0, 0}));
  EXPECT_EQ(body.transform().position(), (Vector3{0, 0, 0}));
  Steps(1);
  EXPECT_NEAR(body.position().x, 3, 1e-5f);
  EXPECT_NEAR(body.position().y, 1, 1e-5f);
  EXPECT_NEAR(body.transform().position().x, 3, 1e-5f);
}

TEST_F(PhysicsRigidBody, AKinematicBodyMovedByMovePositionCarriesTheSweepVelocity) {
  RigidBody& body = Body("Platform", {0, 0, 0});
  body.SetIsKinematic(true);
  Steps(1);
  EXPECT_EQ(body.position(), (Vector3{0, 0, 0}));  // gravity leaves a kinematic body alone
  body.MovePosition({0.1f, 0, 0});
  Steps(1);
  EXPECT_NEAR(body.position().x, 0.1f, 1e-6f);
  EXPECT_NEAR(body.velocity().x, 0.1f / kStep, 1e-3f);
}

TEST_F(PhysicsRigidBody, SettingPositionTeleportsAtOnceAndKeepsVelocity) {
  RigidBody& body = Body("Jumper", {0, 0, 0});
  body.SetUseGravity(false);
  body.SetVelocity({1, 0, 0});
  body.SetPosition({10, 5, 0});
  EXPECT_EQ(body.position(), (Vector3{10, 5, 0}));
  EXPECT_EQ(body.transform().position(), (Vector3{10, 5, 0}));
  Steps(1);
  // The velocity set before the teleport still acts and adds one step at 1 unit per second; the
  // jump of 10 itself must not turn into speed.
  EXPECT_NEAR(body.position().x, 10 + 1 * kStep, 1e-5f);
  EXPECT_NEAR(body.position().y, 5, 1e-6f);
}

TEST_F(PhysicsRigidBody, MovingTheTransformTeleportsTheBodyAtTheNextStep) {
  RigidBody& body = Body("Moved", {0, 0, 0});
  body.SetUseGravity(false);
  Steps(1);
  body.transform().SetPosition({-4, 2, 1});
  body.transform().SetRotation(Quaternion::AngleAxis(90, Vector3::up()));
  Steps(1);
  EXPECT_NEAR(body.position().x, -4, 1e-5f);
  EXPECT_NEAR(body.position().y, 2, 1e-5f);
  EXPECT_NEAR(Quaternion::Angle(body.rotation(), Quaternion::AngleAxis(90, Vector3::up())), 0, 0.05f);
}

TEST_F(PhysicsRigidBody, DragSlowsABodyByOneOverOnePlusDragTimesStepEachStep) {
  RigidBody& body = Body("Slowed", {0, 0, 0});
  body.SetUseGravity(false);
  body.SetDrag(2);
  body.SetVelocity({1, 0, 0});
  Steps(25);
  // Each step multiplies the speed by 1 / (1 + 2 · kStep), hence the 25th power. This factor stays
  // between 0 and 1 for any positive drag, so drag alone cannot reverse the motion.
  EXPECT_NEAR(body.velocity().x, std::pow(1 / (1 + 2 * kStep), 25.0f), 1e-4f);
}

TEST_F(PhysicsRigidBody, ValuesThatAreNotFiniteAreRefusedWithAWarning) {
  testing_support::QuietLog log;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  RigidBody& body = Body("Guarded", {0, 0, 0});
  body.SetUseGravity(false);
  // A good value goes in first, so the final check shows that a refused one leaves the old
  // velocity in place rather than clearing it.
  body.SetVelocity({1, 0, 0});
  body.SetVelocity({nan, 0, 0});
  body.AddForce({0, nan, 0}, ForceMode::Impulse);
  body.AddTorque({0, 0, nan});
  body.SetPosition({nan, 0, 0});
  body.MovePosition({0, nan, 0});
  // Finite but refused all the same: the mass stays at the 1 that Body gives by default.
  body.SetMass(-1);
  Steps(2);
  EXPECT_EQ(body.velocity(), (Vector3{1, 0, 0}));
  EXPECT_TRUE(IsFinite(body.position()));
  EXPECT_FLOAT_EQ(body.mass(), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "[RigidBody] Guarded: ignored a velocity that is not finite"));
}

TEST_F(PhysicsRigidBody, ABodyWithoutAColliderFallsThroughTheFloor) {
  Floor();
  RigidBody& goal = Body("Goal", {0, 1, 0});
  Steps(50);
  EXPECT_LT(goal.position().y, -3);
}

TEST_F(PhysicsRigidBody, NestedBodiesEachKeepTheirOwnWorldPose) {
  // A child body under a falling parent body falls with the same law, not twice as fast:
  // the parent's pose is written first and the child's world pose after it.
  RigidBody& parent = Body("Parent", {0, 50, 0});
  // The position is in world space although a parent is given: read as local, it would put the
  // child at height 100, and the heights compared below could not agree.
  SceneObject& childObject = Object("Child", {2, 50, 0}, &parent.transform());
  auto& child = childObject.AddComponent<RigidBody>();
  Steps(50);
  EXPECT_NEAR(child.transform().position().y, parent.transform().position().y, 1e-4f);
  EXPECT_NEAR(child.transform().position().x, 2, 1e-4f);
  EXPECT_NEAR(child.velocity().y, parent.velocity().y, 1e-4f);
}

TEST_F(PhysicsRigidBody, ACompoundBodyHasItsMassCentreBetweenItsColliders) {
  // Two boxes on children, one twice the volume of the other, 3 m apart.
  RigidBody& body = Body("Compound", {0, 0, 0});
  body.SetUseGravity(false);
  Box(Object("Small", {0, 0, 0}, &body.transform()), {1, 1, 1});
  Box(Object("Large", {3, 0, 0}, &body.transform()), {2, 1, 1});
  // Weighted by volume: (1 · 0 + 2 · 3) / 3 = 2. No step has run, so the mass centre must already
  // be right when it is asked for.
  EXPECT_NEAR(body.worldCenterOfMass().x, 2, 1e-5f);
  body.SetCenterOfMass({0.5f, 0, 0});
  EXPECT_NEAR(body.worldCenterOfMass().x, 0.5f, 1e-5f);
}

TEST_F(PhysicsRigidBody, GravitySwitchedEveryFrameActsExactlyAsTheLastSwitchSays) {
  // Goals switch their gravity off and on every frame. Each body below falls or hovers as its last
  // switch before the step says, the fall bit for bit that of an untouched body next to it.
  RigidBody& untouched = Body("Untouched", {0, 50, 0});
  struct Case {
    const char* what;
    void (*beforeEachStep)(RigidBody&);
    bool falls;
  };
  // The last two rows pass through kinematic before each step, so the gravity setting must outlive
  // that round trip. In the last row the speed gathered so far must too, or the body would fall
  // behind the untouched one.
  const Case cases[] = {
      {"off, then on again", [](RigidBody& b) { b.SetUseGravity(false), b.SetUseGravity(true); }, true},
      {"on, then off again", [](RigidBody& b) { b.SetUseGravity(true), b.SetUseGravity(false); }, false},
      {"off, through a kinematic round trip",
       [](RigidBody& b) { b.SetUseGravity(false), b.SetIsKinematic(true), b.SetIsKinematic(false); }, false},
      {"on while kinematic, then moving",
       [](RigidBody& b) { b.SetIsKinematic(true), b.SetUseGravity(false), b.SetUseGravity(true), b.SetIsKinematic(false); },
       true},
  };
  std::vector<RigidBody*> bodies;
  for (size_t i = 0; i < std::size(cases); ++i)
    bodies.push_back(&Body(cases[i].what, {3.0f * static_cast<float>(i + 1), 50, 0}));
  for (int step = 0; step < 30; ++step) {
    for (size_t i = 0; i < bodies.size(); ++i) cases[i].beforeEachStep(*bodies[i]);
    Steps(1);
  }
  // Stops here if the reference did not fall; otherwise the exact comparisons below could pass
  // with gravity not working at all.
  ASSERT_LT(untouched.position().y, 49);
  for (size_t i = 0; i < bodies.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    if (cases[i].falls) {
      EXPECT_EQ(bodies[i]->position().y, untouched.position().y);
      EXPECT_EQ(bodies[i]->velocity().y, untouched.velocity().y);
    } else {
      EXPECT_EQ(bodies[i]->position().y, 50);
      EXPECT_EQ(bodies[i]->velocity().y, 0);
    }
  }
}

TEST_F(PhysicsRigidBody, ClosestPointLiesOnTheNearestColliderOfTheBody) {
  RigidBody& body = Body("Compound", {0, 0, 0});
  Box(body.object(), {1, 1, 1});
  Ball(Object("Head", {0, 3, 0}, &body.transform()), 0.5f);
  // From height 10 the ball's top at 3 + 0.5 is 6.5 away and the box's top 9.5. From x = 2 the box
  // face at 0.5 is 1.5 away and the ball about 3.1, so the second query must pick the other
  // collider.
  Vector3 p = body.ClosestPoint({0, 10, 0});
  EXPECT_NEAR(p.y, 3.5f, 1e-5f);
  p = body.ClosestPoint({2, 0, 0});
  EXPECT_NEAR(p.x, 0.5f, 1e-5f);
}

}  // namespace
