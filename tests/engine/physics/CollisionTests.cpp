/*
 * Lets balls fall and boxes overlap in small scenes, steps them a set number of frames, then
 * compares the end positions with what each ContactLog recorded. Changes made between steps, such
 * as a new speed, layer, radius or enabled state, must take effect in the steps that follow. The
 * logs are not cleared in these tests, so an expected count covers all contacts begun since the
 * log was added. Tests that loop over cases build a fresh engine for each one, which keeps layer
 * settings and old contacts from carrying over. The last test takes no step: it checks closest
 * points and bounds by geometry.
 */
#include "tests/engine/physics/PhysicsFixture.h"

#include <cmath>

using namespace engine;
using namespace physics_tests;

namespace {

// Layer indexes, not masks: SetLayer and the matrix calls take them as they are, while
// excludeLayers takes a bit, so layer 11 becomes 1u << 11 = 2048.
constexpr int kRagdollLayer = 8;
constexpr int kGroundLayer = 11;

class PhysicsCollision : public PhysicsTest {
 protected:
  // A 0.25 m ball dropped from 2 m onto the floor; it comes to rest on it.
  RigidBody& DropBall(float height = 2) {
    // The height is that of the centre, so from 2 m the ball falls 2 - 0.25 = 1.75 m before its
    // underside meets the floor at y = 0.
    RigidBody& ball = Body("Ball", {0, height, 0});
    Ball(ball.object(), 0.25f);
    ball.object().AddComponent<ContactLog>();
    return ball;
  }
  // The object must already carry a ContactLog, because the pointer is dereferenced without a null
  // check.
  ContactLog& LogOn(Component& c) { return *c.object().GetComponent<ContactLog>(); }
};

TEST_F(PhysicsCollision, ASolidCollisionBeginsOnceWithItsSpeedAndNormal) {
  BoxCollider& floor = Floor();
  floor.object().AddComponent<ContactLog>();
  RigidBody& ball = DropBall();
  Steps(150);  // falls for about 0.6 s, then rests for two seconds
  ContactLog& ballLog = LogOn(ball);
  ContactLog& floorLog = LogOn(floor);
  // A count of one after two seconds of rest shows that a lasting contact is not reported again at
  // each step. It is an ASSERT because the entry is indexed below.
  ASSERT_EQ(ballLog.collisions.size(), 1u);
  ASSERT_EQ(floorLog.collisions.size(), 1u);
  EXPECT_TRUE(ballLog.triggers.empty());
  EXPECT_NEAR(ball.position().y, 0.25f, 0.02f);  // resting on the floor

  // Falling 1.75 m gives sqrt(2·g·h) ≈ 5.86 m/s; the step before touching is up to one step early.
  const float impact = std::sqrt(2 * kGravity * 1.75f);
  const Collision& seenByBall = ballLog.collisions[0];
  EXPECT_EQ(seenByBall.collider, &floor);
  EXPECT_EQ(seenByBall.object, &floor.object());
  // The floor is a collider without a body, so the ball's report names its collider and object but
  // has a null rigidbody.
  EXPECT_EQ(seenByBall.rigidbody, nullptr);
  // One step of gravity is worth about 9.81 · 0.02 ≈ 0.2 m/s, so a speed taken one step before the
  // touch still lies within 0.25.
  EXPECT_NEAR(seenByBall.relativeVelocity.magnitude(), impact, 0.25f);
  ASSERT_FALSE(seenByBall.contacts.empty());
  EXPECT_GT(seenByBall.contacts[0].normal.y, 0.99f);  // from the floor towards the ball
  EXPECT_NEAR(seenByBall.contacts[0].point.y, 0, 0.1f);

  const Collision& seenByFloor = floorLog.collisions[0];
  EXPECT_EQ(seenByFloor.rigidbody, &ball);
  // Each side receives the normal that points towards itself: +y for the ball above, -y for the
  // floor below.
  EXPECT_LT(seenByFloor.contacts[0].normal.y, -0.99f);
  EXPECT_NEAR(seenByFloor.relativeVelocity.magnitude(), impact, 0.25f);
}

TEST_F(PhysicsCollision, ATriggerReportsItsOverlapOnceAndStopsNothing) {
  SceneObject& gate = Object("Gate", {0, 1, 0});
  BoxCollider& volume = Box(gate, {2, 0.5f, 2});
  volume.isTrigger = true;
  ContactLog& gateLog = gate.AddComponent<ContactLog>();
  RigidBody& ball = DropBall(3);
  Steps(60);  // 1.2 s: through the gate and well below it
  // No floor is made here. Free fall covers about ½ · 9.81 · 1.2² ≈ 7 m, from 3 down to about -4,
  // so a trigger that held the ball up would fail this.
  EXPECT_LT(ball.position().y, -1);
  ASSERT_EQ(gateLog.triggers.size(), 1u);
  EXPECT_EQ(gateLog.triggers[0], ball.GetComponent<Collider>());
  ASSERT_EQ(LogOn(ball).triggers.size(), 1u);
  EXPECT_EQ(LogOn(ball).triggers[0], &volume);
  // An overlap with a trigger must reach the trigger list alone and not count as a solid collision
  // too.
  EXPECT_TRUE(gateLog.collisions.empty());
}

TEST_F(PhysicsCollision, ALayerPairOffInTheMatrixOrAnExcludedLayerStopsContact) {
  enum class Filter { Matrix, Exclude };
  for (Filter filter : {Filter::Matrix, Filter::Exclude}) {
    testing_support::TestEngine engine{kStep};
    Scene& s = engine.scene();
    SceneObject& floor = s.CreateObject("Floor");
    floor.SetLayer(kGroundLayer);
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size = {20, 1, 20};
    ContactLog& floorLog = floor.AddComponent<ContactLog>();
    SceneObject& ballObject = s.CreateObject("Ball");
    ballObject.SetLayer(kRagdollLayer);
    ballObject.transform().SetPosition({0, 1, 0});
    ballObject.AddComponent<RigidBody>();
    auto& sphere = ballObject.AddComponent<SphereCollider>();
    sphere.radius = 0.25f;
    if (filter == Filter::Matrix)
      s.System<PhysicsWorld>().SetLayerCollision(kRagdollLayer, kGroundLayer, false);
    else
      sphere.excludeLayers = 1u << kGroundLayer;
    // One second of free fall takes the ball from 1 to about -3.9, well past the -2 checked below,
    // while a ball that landed would stay at 0.25.
    engine.StepFrames(50);
    SCOPED_TRACE(filter == Filter::Matrix ? "matrix" : "excluded layer");
    EXPECT_LT(ballObject.transform().position().y, -2);
    EXPECT_TRUE(floorLog.collisions.empty());
    // In the matrix case this checks that the pair reads back as off. In the exclude case the
    // second operand is false, so the expectation holds whatever the matrix says.
    EXPECT_FALSE(s.System<PhysicsWorld>().GetLayerCollision(kRagdollLayer, kGroundLayer) &&
                 filter == Filter::Matrix);
  }
}

TEST_F(PhysicsCollision, ASpeedGivenJustBeforeAnImpactIsTheSpeedItReports) {
  // A ball drifts down onto the floor at 0.4 m/s. In the frame before it touches, code sends it
  // down at 5 m/s: the contact that begins in the next step reports 5 m/s, not the drift.
  struct Case {
    const char* what;
    // The lambdas below capture nothing, so they convert to plain function pointers.
    void (*send)(RigidBody&);
  };
  // The last three cases add 4.6 to the drift of 0.4 to reach 5 m/s. For the two impulses that sum
  // holds only with a body mass of 1, since an impulse is divided by the mass.
  const Case cases[] = {
      {"a velocity", [](RigidBody& b) { b.SetVelocity({0, -5, 0}); }},
      {"a velocity change", [](RigidBody& b) { b.AddForce({0, -4.6f, 0}, ForceMode::VelocityChange); }},
      {"an impulse", [](RigidBody& b) { b.AddForce({0, -4.6f, 0}, ForceMode::Impulse); }},
      {"an impulse at its centre", [](RigidBody& b) { b.AddForceAtPosition({0, -4.6f, 0}, b.position(), ForceMode::Impulse); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TestEngine engine{kStep};
    SceneObject& floor = engine.scene().CreateObject("Floor");
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size = {20, 1, 20};
    SceneObject& o = engine.scene().CreateObject("Ball");
    o.transform().SetPosition({0, 0.35f, 0});
    RigidBody& ball = o.AddComponent<RigidBody>();
    // Without gravity the drift keeps its speed, so the reported speed can come only from the
    // drift or from the push.
    ball.SetUseGravity(false);
    o.AddComponent<SphereCollider>().radius = 0.25f;
    ContactLog& log = o.AddComponent<ContactLog>();
    ball.SetVelocity({0, -0.4f, 0});
    // The gap starts at 0.35 - 0.25 = 0.1 m and shrinks by 0.4 · 0.02 = 0.008 m a step, so it is
    // below 0.01 after about twelve steps. At 5 m/s the next step covers 0.1 m, enough to touch.
    // The limit of 50 ends the loop if the ball never comes near.
    for (int step = 0; step < 50 && ball.position().y - 0.25f > 0.01f; ++step) {
      engine.StepFrames(1);
      ASSERT_TRUE(log.collisions.empty()) << "touched at step " << step;
    }
    c.send(ball);
    engine.StepFrames(1);
    ASSERT_EQ(log.collisions.size(), 1u);
    EXPECT_NEAR(log.collisions[0].relativeVelocity.magnitude(), 5, 0.3f);
  }
}

TEST_F(PhysicsCollision, ALayerChangedWhileFallingDecidesWhetherTheBallLands) {
  // Ragdolls and the ground do not touch; the ball starts on the default layer, which does.
  for (bool becomesRagdoll : {false, true}) {
    SCOPED_TRACE(becomesRagdoll ? "moved to the ragdoll layer in flight" : "left on the default layer");
    testing_support::TestEngine engine{kStep};
    Scene& s = engine.scene();
    s.System<PhysicsWorld>().SetLayerCollision(kRagdollLayer, kGroundLayer, false);
    SceneObject& floor = s.CreateObject("Floor");
    floor.SetLayer(kGroundLayer);
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size = {20, 1, 20};
    SceneObject& ballObject = s.CreateObject("Ball");
    ballObject.transform().SetPosition({0, 1, 0});
    ballObject.AddComponent<RigidBody>();
    ballObject.AddComponent<SphereCollider>().radius = 0.25f;
    // A tenth of a second lowers the ball by only about 5 cm. Its collider has been through
    // several steps by now, so the layer change must reach a collider already in use.
    engine.StepFrames(5);  // still in the air
    if (becomesRagdoll) ballObject.SetLayer(kRagdollLayer);
    engine.StepFrames(45);
    // Both runs last one second in all: a ball that passes the ground is near -3.9 by then, one
    // that lands rests at its radius.
    if (becomesRagdoll)
      EXPECT_LT(ballObject.transform().position().y, -2);
    else
      EXPECT_NEAR(ballObject.transform().position().y, 0.25f, 0.05f);
  }
}

// Two overlapping boxes with no gravity. A pair of bodies can touch only when one of them moves by
// itself and both have a collider; a body that becomes dynamic, or gets its first collider, while
// overlapping begins to touch.
TEST(PhysicsBodyPairs, APairReportsOnlyWhenOneBodyMovesByItselfAndBothHaveColliders) {
  enum class Later { Nothing, BecomesDynamic, GetsCollider };
  struct Case {
    const char* name;
    bool aKinematic, bKinematic, bCollider;
    Later later;
    // The log is kept between the two checks, so a pair that reports at first must also be true in
    // reportsLater.
    bool reportsFirst, reportsLater;
  };
  const Case cases[] = {
      {"both dynamic", false, false, true, Later::Nothing, true, true},
      {"dynamic and kinematic", false, true, true, Later::Nothing, true, true},
      {"both kinematic", true, true, true, Later::Nothing, false, false},
      {"one without a collider", false, false, false, Later::Nothing, false, false},
      {"kinematic turned dynamic", true, true, true, Later::BecomesDynamic, false, true},
      {"collider added later", false, false, false, Later::GetsCollider, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TestEngine engine{kStep};
    Scene& s = engine.scene();
    auto body = [&s](const char* name, Vector3 at, bool kinematic) -> RigidBody& {
      SceneObject& o = s.CreateObject(name);
      o.transform().SetPosition(at);
      auto& b = o.AddComponent<RigidBody>();
      b.SetUseGravity(false);
      b.SetIsKinematic(kinematic);
      return b;
    };
    RigidBody& a = body("A", {0, 0, 0}, c.aKinematic);
    a.object().AddComponent<BoxCollider>().size = {1, 1, 1};
    ContactLog& log = a.object().AddComponent<ContactLog>();
    // Unit boxes with centres 0.5 apart overlap by half a metre along x. B lies on the +x side, so
    // a dynamic A can only be pushed towards -x.
    RigidBody& b = body("B", {0.5f, 0, 0}, c.bKinematic);
    if (c.bCollider) b.object().AddComponent<BoxCollider>().size = {1, 1, 1};
    engine.StepFrames(2);
    EXPECT_EQ(!log.collisions.empty(), c.reportsFirst);
    if (c.later == Later::BecomesDynamic) b.SetIsKinematic(false);
    if (c.later == Later::GetsCollider) b.object().AddComponent<BoxCollider>().size = {1, 1, 1};
    engine.StepFrames(2);
    EXPECT_EQ(!log.collisions.empty(), c.reportsLater);
    // A dynamic A is pushed out exactly when the pair is kept; a body without a collider pushes nothing.
    if (!c.aKinematic) {
      // With gravity off and nothing pushing, A stays at x = 0 and the comparison is false. A
      // kinematic A is skipped because contacts do not move it.
      EXPECT_EQ(a.position().x < 0, c.reportsLater);
    }
  }
}

TEST_F(PhysicsCollision, AColliderOnAChildReportsToItsObjectAndToTheBodysObject) {
  Floor();
  RigidBody& body = Body("Rider", {0, 2, 0});
  ContactLog& bodyLog = body.object().AddComponent<ContactLog>();
  SceneObject& foot = Object("Foot", {0, 1.5f, 0}, &body.transform());
  // The rider's own object gets no collider, so both logs must hear of the one contact made by the
  // foot's ball.
  Ball(foot, 0.25f);
  ContactLog& footLog = foot.AddComponent<ContactLog>();
  Steps(60);
  EXPECT_EQ(footLog.collisions.size(), 1u);
  EXPECT_EQ(bodyLog.collisions.size(), 1u);
  EXPECT_NEAR(foot.transform().position().y, 0.25f, 0.02f);
}

TEST_F(PhysicsCollision, ADisabledColliderStopsTouchingAndTouchingAgainBeginsAgain) {
  Floor();
  RigidBody& ball = DropBall(0.3f);
  Steps(20);
  ASSERT_EQ(LogOn(ball).collisions.size(), 1u);
  ball.GetComponent<Collider>()->SetEnabled(false);
  // The ball falls freely for these steps while its old contact ends. It must then be lifted and
  // stopped before the collider returns, or it would start inside the floor and already moving.
  Steps(2);
  ball.SetPosition({0, 0.3f, 0});
  ball.SetVelocity({});
  ball.GetComponent<Collider>()->SetEnabled(true);
  Steps(20);
  EXPECT_EQ(LogOn(ball).collisions.size(), 2u);
}

TEST_F(PhysicsCollision, ChangingAColliderWhileLiveReshapesItAtTheNextStep) {
  // A ball resting on the floor grows; it then rests on its new radius. Made a trigger, it falls through.
  Floor();
  RigidBody& ball = DropBall(0.3f);
  Steps(30);
  ASSERT_NEAR(ball.position().y, 0.25f, 0.02f);
  auto& sphere = *ball.GetComponent<SphereCollider>();
  // A plain field write with no call to announce it: the step itself has to notice the change. The
  // larger ball starts 0.25 m deep in the floor and has to be pushed up to 0.5.
  sphere.radius = 0.5f;
  Steps(30);
  EXPECT_NEAR(ball.position().y, 0.5f, 0.02f);
  sphere.isTrigger = true;
  // In 0.6 s the ball drops about 1.8 m, from 0.5 to roughly -1.3.
  Steps(30);
  EXPECT_LT(ball.position().y, -0.5f);
  EXPECT_EQ(LogOn(ball).triggers.size(), 1u);
}

TEST(PhysicsColliderShapes, ClosestPointAndBoundsFollowTheScaledTurnedShape) {
  testing_support::TestEngine t;
  Scene& s = t.scene();
  SceneObject& o = s.CreateObject("Shape");
  o.transform().SetPosition({1, 2, 3});
  o.transform().SetRotation(Quaternion::AngleAxis(90, Vector3::up()));  // local x -> world -z
  o.transform().SetLocalScale({2, 1, 1});
  struct Case {
    const char* name;
    Collider* collider;
    Vector3 query;
    Vector3 expected;
  };
  auto& box = o.AddComponent<BoxCollider>();
  box.size = {1, 1, 1};  // 2 x 1 x 1 after scaling, long along world z
  auto& sphere = s.CreateObject("Ball").AddComponent<SphereCollider>();
  sphere.center = {0, 1, 0};
  auto& capsule = s.CreateObject("Capsule").AddComponent<CapsuleCollider>();  // y from -1 to 1
  capsule.radius = 0.5f;
  capsule.height = 2;
  // The box reaches 1 along world z from its centre at 3, so a query at z = -10 lands on 2; a
  // query inside comes back unchanged. The capsule's height of 2 includes its caps, so its
  // straight part runs from y = -0.5 to 0.5 and the tip lies at 1.
  const Case cases[] = {
      {"box, outside the end", &box, {1, 2, -10}, {1, 2, 3 - 1}},
      {"box, inside", &box, {1.2f, 2.1f, 3.5f}, {1.2f, 2.1f, 3.5f}},
      {"box, beside", &box, {5, 2, 3}, {1.5f, 2, 3}},
      {"sphere, above its centre", &sphere, {0, 5, 0}, {0, 1.5f, 0}},
      {"capsule, beside the core", &capsule, {3, 0.2f, 0}, {0.5f, 0.2f, 0}},
      {"capsule, past the cap", &capsule, {0, 4, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vector3 p = c.collider->ClosestPoint(c.query);
    EXPECT_NEAR(p.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
    EXPECT_NEAR(p.z, c.expected.z, 1e-4f);
  }
  Bounds b = box.bounds();
  // The quarter turn carries the doubled local x onto world z, so the half sizes are 0.5 along x
  // and 1 along z.
  EXPECT_NEAR(b.extents.x, 0.5f, 1e-4f);
  EXPECT_NEAR(b.extents.z, 1, 1e-4f);
  EXPECT_NEAR(capsule.bounds().extents.y, 1, 1e-4f);
}

}  // namespace
