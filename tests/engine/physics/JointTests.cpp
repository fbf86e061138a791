#include "engine/physics/CharacterJoint.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/FixedJoint.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace engine;
using namespace physics_tests;

namespace {

class PhysicsJoint : public PhysicsTest {
 protected:
  // A 1 kg box hanging in the air, held to the world at its own centre.
  FixedJoint& HangingBox(float breakForce = std::numeric_limits<float>::max()) {
    RigidBody& body = Body("Lamp", {0, 5, 0});
    Box(body.object(), {0.5f, 0.5f, 0.5f});
    body.object().AddComponent<ContactLog>();
    auto& joint = body.object().AddComponent<FixedJoint>();
    joint.breakForce = breakForce;
    return joint;
  }

  // A 1 m bar lying along x from the world origin, held there by a joint at its left end;
  // gravity swings it down about the world z axis, the joint's own z axis.
  ConfigurableJoint& Bar() {
    RigidBody& bar = Body("Bar", {0.5f, 0, 0});
    Box(bar.object(), {1, 0.1f, 0.1f});
    auto& joint = bar.object().AddComponent<ConfigurableJoint>();
    joint.anchor = {-0.5f, 0, 0};
    joint.axis = {1, 0, 0};
    joint.secondaryAxis = {0, 1, 0};
    joint.xMotion = joint.yMotion = joint.zMotion = ConfigurableJointMotion::Locked;
    return joint;
  }
  float SwingDegrees(RigidBody& bar) { return Quaternion::Angle(Quaternion::identity(), bar.rotation()); }
};

TEST_F(PhysicsJoint, AFixedJointHoldsAHangingBodyAndCarriesItsWeight) {
  FixedJoint& joint = HangingBox();
  RigidBody& body = *joint.GetComponent<RigidBody>();
  Steps(50);
  EXPECT_NEAR(body.position().y, 5, 0.01f);
  EXPECT_NEAR(body.velocity().magnitude(), 0, 0.01f);
  EXPECT_NEAR(joint.currentForce().y, kGravity * 1, 0.05f * kGravity);
  EXPECT_TRUE(joint.GetComponent<ContactLog>()->jointBreaks.empty());
}

// Each chain is an island of its own; the solver takes small islands together in batches. Every
// chain, whatever its length and wherever its island falls in the order, must keep its links up.
TEST_F(PhysicsJoint, EveryChainOfManySeparateOnesHoldsItsLinks) {
  constexpr int kChains = 48;
  std::vector<std::vector<RigidBody*>> chains;
  for (int c = 0; c < kChains; ++c) {
    const int links = 1 + c % 6;
    const float x = 3.0f * static_cast<float>(c % 8), z = 3.0f * static_cast<float>(c / 8);
    std::vector<RigidBody*>& chain = chains.emplace_back();
    for (int k = 0; k < links; ++k) {
      RigidBody& link = Body("Link" + std::to_string(c) + "_" + std::to_string(k), {x, 10.0f - 0.6f * k, z});
      Box(link.object(), {0.2f, 0.5f, 0.2f});
      auto& joint = link.object().AddComponent<FixedJoint>();
      joint.anchor = {0, 0.3f, 0};  // between this link and the one above, or the world for the first
      if (k > 0) joint.connectedBody = chain.back();
      chain.push_back(&link);
    }
  }
  Steps(50);  // a second: a link held by nothing falls about 5 m
  for (size_t c = 0; c < chains.size(); ++c)
    for (size_t k = 0; k < chains[c].size(); ++k)
      EXPECT_NEAR(chains[c][k]->position().y, 10.0f - 0.6f * static_cast<float>(k), 0.05f)
          << "chain " << c << ", link " << k;
}

TEST_F(PhysicsJoint, ABreakForceOfZeroGivesWayAtTheNextStepOnce) {
  // Set before the first step, or on a joint that has held for a while (as a dying rider does).
  for (int heldSteps : {0, 10}) {
    SCOPED_TRACE(heldSteps);
    FixedJoint& joint = HangingBox();
    RigidBody& body = *joint.GetComponent<RigidBody>();
    ContactLog& log = *joint.GetComponent<ContactLog>();
    Steps(heldSteps);
    ASSERT_TRUE(log.jointBreaks.empty());
    joint.breakForce = 0;
    Steps(1);
    ASSERT_EQ(log.jointBreaks.size(), 1u);
    EXPECT_EQ(body.object().GetComponent<FixedJoint>(), nullptr);  // removed at the end of that frame
    EXPECT_EQ(world().jointCount(), 0u);
    Steps(50);
    EXPECT_EQ(log.jointBreaks.size(), 1u);
    EXPECT_LT(body.position().y, 1);  // falls freely once broken
    scene().DestroyNow(body.object());
  }
}

TEST_F(PhysicsJoint, AJointBreaksWhenItsLoadExceedsTheBreakForce) {
  // The hanging box weighs 9.81 N.
  struct Case {
    float breakForce;
    bool breaks;
  };
  for (Case c : {Case{5, true}, Case{20, false}}) {
    testing_support::TestEngine engine{kStep};
    SceneObject& o = engine.scene().CreateObject("Lamp");
    o.transform().SetPosition({0, 5, 0});
    o.AddComponent<RigidBody>();
    o.AddComponent<BoxCollider>();
    ContactLog& log = o.AddComponent<ContactLog>();
    o.AddComponent<FixedJoint>().breakForce = c.breakForce;
    engine.StepFrames(10);
    SCOPED_TRACE(c.breakForce);
    EXPECT_EQ(log.jointBreaks.size(), c.breaks ? 1u : 0u);
    if (c.breaks) {
      EXPECT_GT(log.jointBreaks[0], c.breakForce);
    }
  }
}

TEST_F(PhysicsJoint, APositionSpringTurnsAFreeBodyToTheTargetRotation) {
  // Gravity off, angles free: the drive alone turns the body. The body ends up turned by the
  // inverse of the target, expressed in the joint frame (here the body's own frame).
  const Quaternion targets[] = {Quaternion::AngleAxis(40, Vector3::up()),
                                Quaternion::AngleAxis(-60, Vector3::right()),
                                Quaternion::AngleAxis(30, Vector3{1, 1, 0}.normalized())};
  for (Quaternion target : targets) {
    testing_support::TestEngine engine{kStep};
    SceneObject& o = engine.scene().CreateObject("Bone");
    auto& body = o.AddComponent<RigidBody>();
    body.SetUseGravity(false);
    o.AddComponent<BoxCollider>().size = {0.4f, 0.4f, 0.4f};
    auto& joint = o.AddComponent<ConfigurableJoint>();
    joint.xMotion = joint.yMotion = joint.zMotion = ConfigurableJointMotion::Locked;
    joint.angularXDrive.positionSpring = joint.angularYZDrive.positionSpring = 50;
    joint.angularXDrive.positionDamper = joint.angularYZDrive.positionDamper = 2;
    joint.targetRotation = target;
    engine.StepFrames(100);  // 2 s
    EXPECT_LT(Quaternion::Angle(body.rotation(), Quaternion::Inverse(target)), 2.0f);
  }
}

TEST_F(PhysicsJoint, WithoutASpringTheDrivenBodyHangsLimp) {
  // The bar starts level. With a spring holding the starting pose it stays level;
  // with spring 0 it swings down under gravity.
  // Only the spring goes to zero, as a limp ragdoll has it; the damper stays and settles the swing.
  ConfigurableJoint& held = Bar();
  held.angularXDrive.positionSpring = held.angularYZDrive.positionSpring = 400;
  held.angularXDrive.positionDamper = held.angularYZDrive.positionDamper = 1;
  Steps(100);
  EXPECT_LT(SwingDegrees(*held.GetComponent<RigidBody>()), 10);

  held.angularXDrive.positionSpring = held.angularYZDrive.positionSpring = 0;
  Steps(150);
  EXPECT_NEAR(SwingDegrees(*held.GetComponent<RigidBody>()), 90, 10);  // hanging straight down
}

// A 1 m bar whose left end a joint holds at the origin, free to turn as `angular` allows.
struct Hinged {
  RigidBody& bar;
  ConfigurableJoint& joint;
};
Hinged HingedBar(testing_support::TestEngine& engine, ConfigurableJointMotion angular, float zLimit) {
  SceneObject& o = engine.scene().CreateObject("Bar");
  o.transform().SetPosition({0.5f, 0, 0});
  auto& bar = o.AddComponent<RigidBody>();
  o.AddComponent<BoxCollider>().size = {1, 0.1f, 0.1f};
  auto& joint = o.AddComponent<ConfigurableJoint>();
  joint.anchor = {-0.5f, 0, 0};
  joint.xMotion = joint.yMotion = joint.zMotion = ConfigurableJointMotion::Locked;
  joint.angularXMotion = joint.angularYMotion = joint.angularZMotion = angular;
  joint.angularZLimit.limit = zLimit;
  return {bar, joint};
}

TEST_F(PhysicsJoint, LimitedAngularMotionHoldsItsLimitAndFreeMotionDoesNot) {
  struct Case {
    ConfigurableJointMotion motion;
    float maxSwing;  // degrees over the whole run
  };
  for (Case c : {Case{ConfigurableJointMotion::Limited, 20 + 2}, Case{ConfigurableJointMotion::Free, 180}}) {
    testing_support::TestEngine engine{kStep};
    auto [bar, joint] = HingedBar(engine, c.motion, 20);
    float most = 0;
    for (int i = 0; i < 100; ++i) {
      engine.StepFrames(1);
      most = std::max(most, Quaternion::Angle(Quaternion::identity(), bar.rotation()));
      // The locked anchor keeps the bar's left end at the origin.
      Vector3 end = bar.transform().TransformPoint({-0.5f, 0, 0});
      ASSERT_LT(end.magnitude(), 0.02f) << "step " << i;
    }
    SCOPED_TRACE(static_cast<int>(c.motion));
    if (c.motion == ConfigurableJointMotion::Limited)
      EXPECT_LT(most, c.maxSwing);
    else
      EXPECT_GT(most, 60);
  }
}

TEST_F(PhysicsJoint, ALimitWidenedOnALiveJointIsFollowedAndOneSetBackIsNot) {
  // The swing limit sits deep in the joint's nested settings, after the drives; a change there must
  // reach the world like any other, and a change undone before the step must leave it as it was.
  struct Case {
    const char* what;
    float limitDuringStep;
    float limitAfter;  // what the swing settles at
  };
  const Case cases[] = {{"widened", 60, 60}, {"widened and set back before the step", 10, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TestEngine engine{kStep};
    auto [bar, joint] = HingedBar(engine, ConfigurableJointMotion::Limited, 10);
    engine.StepFrames(60);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), bar.rotation()), 10, 3);
    joint.angularZLimit.limit = 60;
    joint.angularZLimit.limit = c.limitDuringStep;
    engine.StepFrames(120);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), bar.rotation()), c.limitAfter, 3);
  }
}

TEST_F(PhysicsJoint, ACharacterJointKeepsItsBodyOnTheAnchorWithinItsSwingLimits) {
  RigidBody& upper = Body("Upper", {0, 2, 0});
  upper.SetIsKinematic(true);
  Box(upper.object(), {0.2f, 0.2f, 0.2f});
  RigidBody& lower = Body("Lower", {0.5f, 2, 0});
  Box(lower.object(), {1, 0.1f, 0.1f});
  auto& joint = lower.object().AddComponent<CharacterJoint>();
  joint.connectedBody = &upper;
  joint.anchor = {-0.5f, 0, 0};
  joint.axis = {1, 0, 0};
  joint.swingAxis = {0, 1, 0};
  joint.swing1Limit.limit = 30;
  joint.swing2Limit.limit = 30;
  Steps(100);
  Vector3 end = lower.transform().TransformPoint({-0.5f, 0, 0});
  EXPECT_LT((end - Vector3{0, 2, 0}).magnitude(), 0.02f);
  EXPECT_LT(SwingDegrees(lower), 30 + 3);
  EXPECT_NEAR(joint.connectedAnchor.x, 0, 1e-5f);  // worked out from the pose when built
}

TEST_F(PhysicsJoint, ChangingATargetRotationWhileLiveTurnsTheBodyAgain) {
  ConfigurableJoint& joint = Bar();
  RigidBody& bar = *joint.GetComponent<RigidBody>();
  bar.SetUseGravity(false);
  joint.angularXDrive.positionSpring = joint.angularYZDrive.positionSpring = 50;
  joint.angularXDrive.positionDamper = joint.angularYZDrive.positionDamper = 2;
  Steps(50);
  EXPECT_LT(SwingDegrees(bar), 1);
  joint.targetRotation = Quaternion::AngleAxis(30, Vector3::forward());
  Steps(100);
  EXPECT_NEAR(SwingDegrees(bar), 30, 2);
}

TEST_F(PhysicsJoint, ATargetChangedTogetherWithTheDriveOrBackAgainIsFollowed) {
  // A bar held level by a stiff drive without gravity; each case changes the joint between steps
  // and names the swing it must settle at.
  struct Case {
    const char* what;
    void (*change)(ConfigurableJoint&);
    float swingDegrees;
  };
  const Case cases[] = {
      {"target moved and the drive switched off in one step: nothing pulls",
       [](ConfigurableJoint& j) {
         j.targetRotation = Quaternion::AngleAxis(40, Vector3::forward());
         j.angularXDrive.positionSpring = j.angularYZDrive.positionSpring = 0;
         j.angularXDrive.positionDamper = j.angularYZDrive.positionDamper = 0;
       },
       0},
      {"target turned and turned back before a step",
       [](ConfigurableJoint& j) {
         j.targetRotation = Quaternion::AngleAxis(40, Vector3::forward());
         j.targetRotation = Quaternion::identity();
       },
       0},
      {"target set while the spring is off, then the spring comes back",
       [](ConfigurableJoint& j) {
         j.angularXDrive.positionSpring = j.angularYZDrive.positionSpring = 0;
         j.angularXDrive.positionDamper = j.angularYZDrive.positionDamper = 0;
         j.targetRotation = Quaternion::AngleAxis(25, Vector3::forward());
       },
       -1},
  };
  struct Fresh : PhysicsJoint {
    void TestBody() override {}
    using PhysicsJoint::Bar;
    using PhysicsJoint::Steps;
    using PhysicsJoint::SwingDegrees;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh fixture;
    ConfigurableJoint& joint = fixture.Bar();
    RigidBody& bar = *joint.GetComponent<RigidBody>();
    bar.SetUseGravity(false);
    joint.angularXDrive.positionSpring = joint.angularYZDrive.positionSpring = 50;
    joint.angularXDrive.positionDamper = joint.angularYZDrive.positionDamper = 2;
    fixture.Steps(20);
    c.change(joint);
    fixture.Steps(5);
    if (c.swingDegrees < 0) {
      joint.angularXDrive.positionSpring = joint.angularYZDrive.positionSpring = 50;
      joint.angularXDrive.positionDamper = joint.angularYZDrive.positionDamper = 2;
    }
    fixture.Steps(150);
    EXPECT_NEAR(fixture.SwingDegrees(bar), c.swingDegrees < 0 ? 25 : c.swingDegrees, 2);
  }
}

TEST_F(PhysicsJoint, NumbersThatAreNotFiniteInJointFieldsNeverReachTheWorld) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  ConfigurableJoint& joint = Bar();
  joint.angularZMotion = ConfigurableJointMotion::Limited;
  joint.angularZLimit = {nan, nan, 0};
  joint.angularXDrive.positionSpring = nan;
  joint.targetRotation = {nan, 0, 0, 1};
  Steps(20);
  RigidBody& bar = *joint.GetComponent<RigidBody>();
  EXPECT_TRUE(IsFinite(bar.position()));
  EXPECT_TRUE(IsFinite(bar.rotation()));
}

// A 1 kg box hanging in the air from a fixed joint half a metre to its side, which carries its
// weight and the torque of that weight about the anchor.
FixedJoint& SideHungBox(testing_support::TestEngine& engine, float breakForce, float breakTorque) {
  SceneObject& o = engine.scene().CreateObject("Sign");
  o.transform().SetPosition({0, 5, 0});
  o.AddComponent<RigidBody>();
  o.AddComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
  o.AddComponent<ContactLog>();
  auto& joint = o.AddComponent<FixedJoint>();
  joint.anchor = {0.5f, 0, 0};
  joint.breakForce = breakForce;
  joint.breakTorque = breakTorque;
  return joint;
}

TEST_F(PhysicsJoint, BreakSettingsChangedOnALiveJointAreFollowedAtTheNextStep) {
  // The box weighs 9.81 N, and 4.9 N m about the anchor. Each joint first holds with a high but
  // finite limit for a while, then gets the case's limits.
  constexpr float kNever = std::numeric_limits<float>::max();
  struct Case {
    const char* what;
    float breakForce, breakTorque;
    bool breaks;
  };
  const Case cases[] = {
      {"a break force under the load", 5, kNever, true},
      {"a break torque under the load", kNever, 1, true},
      {"a break force of zero", 0, kNever, true},
      {"both back at never", kNever, kNever, false},
      {"a break force that is not a number", std::nanf(""), kNever, false},
      {"an infinite break torque", kNever, std::numeric_limits<float>::infinity(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TestEngine engine{kStep};
    FixedJoint& joint = SideHungBox(engine, 1e6f, 1e6f);
    ContactLog& log = *joint.GetComponent<ContactLog>();
    engine.StepFrames(10);
    ASSERT_TRUE(log.jointBreaks.empty());
    joint.breakForce = c.breakForce;
    joint.breakTorque = c.breakTorque;
    engine.StepFrames(1);
    EXPECT_EQ(log.jointBreaks.size(), c.breaks ? 1u : 0u);
    engine.StepFrames(10);
    EXPECT_EQ(log.jointBreaks.size(), c.breaks ? 1u : 0u);
  }
}

TEST_F(PhysicsJoint, TheLoadOfTheLastStepIsReportedWhetherOrNotTheJointCanBreak) {
  // A joint that can never break has its load worked out when asked; one that can, every step.
  // Both must report the same numbers, and numbers of the last step, not of an earlier one.
  struct Load {
    Vector3 force, torque;
  };
  std::vector<Load> seen[2];
  const float limits[2] = {std::numeric_limits<float>::max(), 1e6f};
  for (int k = 0; k < 2; ++k) {
    testing_support::TestEngine engine{kStep};
    FixedJoint& joint = SideHungBox(engine, limits[k], limits[k]);
    RigidBody& body = *joint.GetComponent<RigidBody>();
    for (float mass : {1.0f, 3.0f}) {
      body.SetMass(mass);
      engine.StepFrames(30);
      seen[k].push_back({joint.currentForce(), joint.currentTorque()});
      EXPECT_EQ(joint.currentForce(), seen[k].back().force);  // asking again changes nothing
      EXPECT_NEAR(joint.currentForce().y, kGravity * mass, 0.05f * kGravity * mass) << "mass " << mass;
      EXPECT_NEAR(joint.currentTorque().magnitude(), kGravity * mass * 0.5f, 0.05f * kGravity * mass) << "mass " << mass;
    }
  }
  for (size_t i = 0; i < seen[0].size(); ++i) {
    EXPECT_EQ(seen[0][i].force, seen[1][i].force);
    EXPECT_EQ(seen[0][i].torque, seen[1][i].torque);
  }
}

TEST_F(PhysicsJoint, ProjectionTurnedOnOrOffOnALiveJointIsFollowedAtTheNextStep) {
  // A weight tied to the world by a joint that leaves every motion free: only projection keeps it
  // near the anchor. Half a second with the first setting, then half a second with the second.
  constexpr float kDistance = 0.05f;
  struct Case {
    bool before, after;
  };
  for (Case c : {Case{false, false}, Case{true, true}, Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(testing::Message() << "projection " << c.before << " then " << c.after);
    testing_support::TestEngine engine{kStep};
    SceneObject& o = engine.scene().CreateObject("Weight");
    o.transform().SetPosition({0, 5, 0});
    o.AddComponent<RigidBody>();
    o.AddComponent<BoxCollider>().size = {0.2f, 0.2f, 0.2f};
    auto& joint = o.AddComponent<ConfigurableJoint>();
    joint.xMotion = joint.yMotion = joint.zMotion = ConfigurableJointMotion::Free;
    joint.angularXMotion = joint.angularYMotion = joint.angularZMotion = ConfigurableJointMotion::Free;
    joint.projectionDistance = kDistance;
    auto mode = [](bool on) { return on ? JointProjectionMode::PositionAndRotation : JointProjectionMode::None; };
    joint.projectionMode = mode(c.before);
    engine.StepFrames(25);
    joint.projectionMode = mode(c.after);
    engine.StepFrames(25);
    float gap = (o.GetComponent<RigidBody>()->position() - Vector3{0, 5, 0}).magnitude();
    if (c.after)
      EXPECT_LE(gap, kDistance + 1e-3f);
    else
      EXPECT_GT(gap, 1.0f);
  }
}

TEST_F(PhysicsJoint, ALiveJointGivenAnotherBodyOrAnchorIsBuiltAnewAtTheNextStep) {
  // The box hangs from the world where it is. Then a frame field changes while the joint holds:
  // the joint is built again from it, and the box goes where the new frames put it.
  struct Case {
    const char* what;
    void (*change)(FixedJoint&, RigidBody& post);
    Vector3 expected;  // where the box ends up
  };
  const Case cases[] = {
      {"tied to a post that moves away", [](FixedJoint& j, RigidBody& post) { j.connectedBody = &post; }, {2, 5, 0}},
      {"anchored at another point of the world",
       [](FixedJoint& j, RigidBody&) { j.autoConfigureConnectedAnchor = false, j.connectedAnchor = {1, 5, 0}; },
       {1, 5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TestEngine engine{kStep};
    SceneObject& o = engine.scene().CreateObject("Lamp");
    o.transform().SetPosition({0, 5, 0});
    RigidBody& box = o.AddComponent<RigidBody>();
    o.AddComponent<BoxCollider>().size = {0.5f, 0.5f, 0.5f};
    auto& joint = o.AddComponent<FixedJoint>();
    SceneObject& p = engine.scene().CreateObject("Post");
    p.transform().SetPosition({0, 6, 0});
    RigidBody& post = p.AddComponent<RigidBody>();
    post.SetIsKinematic(true);
    engine.StepFrames(10);
    c.change(joint, post);
    for (int step = 1; step <= 50; ++step) {
      post.MovePosition({std::min(0.04f * static_cast<float>(step), 2.0f), 6, 0});
      engine.StepFrames(1);
    }
    EXPECT_LT((box.position() - c.expected).magnitude(), 0.05f) << box.position().x << ", " << box.position().y;
  }
}

TEST_F(PhysicsJoint, AJointWaitsForALiveConnectedBodyAndHoldsOnceItGetsOne) {
  RigidBody& switchedOff = Body("OldPost", {0, 5, 0});
  switchedOff.SetEnabled(false);
  RigidBody& post = Body("Post", {0, 5, 0});
  post.SetIsKinematic(true);
  FixedJoint& joint = HangingBox();
  joint.connectedBody = &switchedOff;  // not live: the joint holds nothing and the box falls
  Steps(10);
  RigidBody& box = *joint.GetComponent<RigidBody>();
  EXPECT_LT(box.position().y, 4.9f);
  EXPECT_EQ(world().jointCount(), 0u);
  joint.connectedBody = &post;
  Steps(1);
  EXPECT_EQ(world().jointCount(), 1u);
  float heldAt = box.position().y;
  box.SetVelocity({});
  Steps(20);
  EXPECT_NEAR(box.position().y, heldAt, 0.02f);
}

}  // namespace
