/*
 * Exercises the ragdoll helpers from outside: turning a character joint into a driven configurable
 * joint, copying settings between configurable joints, and copying a pose from one object tree to
 * another. The fixture builds a small scene with a parent and a child body for each test, and
 * local helpers fill joints or trees with distinctive values. A test then makes one helper call
 * and compares the result with literals, with a default-constructed joint or with a snapshot taken
 * before the call. Only the test of joint removal also steps a running engine, because the moment
 * of removal depends on whether the scene is running.
 */
#include "game/ragdoll/RagdollUtility.h"

#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Scene.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using engine::CharacterJoint;
using engine::ConfigurableJoint;
using engine::ConfigurableJointMotion;
using engine::JointDrive;
using engine::JointProjectionMode;
using engine::Quaternion;
using engine::RigidBody;
using engine::SceneObject;
using engine::SoftJointLimit;
using engine::Transform;
using engine::Vector3;
using Rellis::RagdollUtility;

namespace {

// Counts through the common joint base, so a character joint and a configurable joint on one
// object give 2. That is how the removal test sees both of them living side by side.
size_t JointsOn(const SceneObject& object) {
  size_t count = 0;
  for (auto& c : object.components())
    if (dynamic_cast<engine::Joint*>(c.get())) ++count;
  return count;
}

/// A character joint whose every setting differs from the defaults.
CharacterJoint& OddJoint(SceneObject& object, RigidBody* connected) {
  auto& joint = object.AddComponent<CharacterJoint>();
  joint.connectedBody = connected;
  // Any pointer that can be recognised later will do here. The collider comes from the same
  // object, so the object passed in should be one made by Bone, which adds a box collider.
  joint.connectedArticulationBody = object.GetComponent<engine::Collider>();
  joint.anchor = {0.1f, 0.2f, 0.3f};
  joint.autoConfigureConnectedAnchor = false;
  joint.axis = {0, 0, 1};
  joint.breakForce = 500;
  joint.breakTorque = 600;
  joint.connectedAnchor = {1, 2, 3};
  joint.connectedMassScale = 2;
  joint.enableCollision = true;
  joint.enablePreprocessing = false;
  joint.massScale = 3;
  joint.swingAxis = {1, 0, 0};
  joint.twistLimitSpring = {5, 6};
  // The four limits differ in all three values, so a conversion that mixes them up fails. Low
  // twist -30 has to arrive as the low X limit, high twist 50 as the high X limit, swing1 25 as Y
  // and swing2 35 as Z.
  joint.lowTwistLimit = {-30, 0.1f, 1};
  joint.highTwistLimit = {50, 0.2f, 2};
  joint.swingLimitSpring = {7, 8};
  joint.swing1Limit = {25, 0.3f, 3};
  joint.swing2Limit = {35, 0.4f, 4};
  joint.enableProjection = true;
  joint.projectionAngle = 12;
  joint.projectionDistance = 0.3f;
  return joint;
}

// GoogleTest builds a new fixture for each test, so joints and objects added in one test never
// reach the next. Declaration order matters: the scene must exist before the bones are created in
// it, and the upper bone before the lower one that takes it as parent.
class RagdollUtilityTest : public ::testing::Test {
 protected:
  engine::Scene authoring{nullptr, "Authoring", false};
  SceneObject& upper = Bone(authoring, "Upper");
  SceneObject& lower = Bone(authoring, "Lower", &upper.transform());

  // Takes the scene as a parameter, so the same kind of bone can be made in the authoring scene or
  // in a running engine's scene. With no parent given, the object is created at the top level. The
  // scene creates the object, and callers only hold a reference.
  static SceneObject& Bone(engine::Scene& scene, const char* name, Transform* parent = nullptr) {
    SceneObject& o = scene.CreateObject(name, parent);
    o.AddComponent<RigidBody>();
    o.AddComponent<engine::BoxCollider>();
    return o;
  }
};

TEST_F(RagdollUtilityTest, ConversionCopiesTheJointAndSetsItUpToBeDriven) {
  CharacterJoint& character = OddJoint(lower, upper.GetComponent<RigidBody>());
  // In this scene the conversion removes the character joint immediately, so the reference to it
  // must not be read after this call. The expectations below therefore use the literals from
  // OddJoint.
  ConfigurableJoint& joint = RagdollUtility::ConvertToConfigurableJoint(character);

  EXPECT_EQ(&joint.object(), &lower);
  EXPECT_EQ(joint.anchor, (Vector3{0.1f, 0.2f, 0.3f}));
  EXPECT_FALSE(joint.autoConfigureConnectedAnchor);
  EXPECT_EQ(joint.axis, (Vector3{0, 0, 1}));
  EXPECT_EQ(joint.breakForce, 500);
  EXPECT_EQ(joint.breakTorque, 600);
  EXPECT_EQ(joint.connectedAnchor, (Vector3{1, 2, 3}));
  EXPECT_EQ(joint.connectedArticulationBody.get(), lower.GetComponent<engine::Collider>());
  EXPECT_EQ(joint.connectedBody.get(), upper.GetComponent<RigidBody>());
  EXPECT_EQ(joint.connectedMassScale, 2);
  EXPECT_TRUE(joint.enableCollision);
  EXPECT_FALSE(joint.enablePreprocessing);
  EXPECT_EQ(joint.massScale, 3);

  // The swing axis takes the role of the secondary axis; from here on the source and target fields
  // have different names, unlike the plain copies above.
  EXPECT_EQ(joint.secondaryAxis, (Vector3{1, 0, 0}));
  EXPECT_EQ(joint.lowAngularXLimit, (SoftJointLimit{-30, 0.1f, 1}));
  EXPECT_EQ(joint.highAngularXLimit, (SoftJointLimit{50, 0.2f, 2}));
  EXPECT_EQ(joint.angularYLimit, (SoftJointLimit{25, 0.3f, 3}));
  EXPECT_EQ(joint.angularZLimit, (SoftJointLimit{35, 0.4f, 4}));
  EXPECT_EQ(joint.projectionMode, JointProjectionMode::PositionAndRotation);
  EXPECT_EQ(joint.projectionAngle, 12);
  EXPECT_FLOAT_EQ(joint.projectionDistance, 0.3f);

  for (ConfigurableJointMotion m : {joint.angularXMotion, joint.angularYMotion, joint.angularZMotion})
    EXPECT_EQ(m, ConfigurableJointMotion::Limited);
  // Only the spring changes; the rest of each drive is what a new joint has.
  JointDrive expected;
  expected.positionSpring = 180;
  EXPECT_EQ(joint.angularXDrive, expected);
  EXPECT_EQ(joint.angularYZDrive, expected);
  // Limit springs are not carried, and nothing else moves.
  ConfigurableJoint fresh;
  // Compared with an unattached default joint instead of fixed numbers, so the check still holds
  // if the defaults change.
  EXPECT_EQ(joint.linearLimit, fresh.linearLimit);
  EXPECT_EQ(joint.targetRotation, fresh.targetRotation);
}

TEST_F(RagdollUtilityTest, LinearMotionsAreLockedOnlyForAJointWithAConnectedBody) {
  struct Case {
    bool connected;
    ConfigurableJointMotion linear;
  };
  // Read from a default joint, so the unconnected case means "left untouched" and not one
  // particular motion.
  const ConfigurableJointMotion asNew = ConfigurableJoint().xMotion;
  for (Case c : {Case{true, ConfigurableJointMotion::Locked}, Case{false, asNew}}) {
    // Both cases run through the same expectations, so the trace tells which one failed.
    SCOPED_TRACE(c.connected);
    SceneObject& object = Bone(authoring, "Bone", c.connected ? &upper.transform() : nullptr);
    auto& character = object.AddComponent<CharacterJoint>();
    if (c.connected) character.connectedBody = upper.GetComponent<RigidBody>();
    ConfigurableJoint& joint = RagdollUtility::ConvertToConfigurableJoint(character);
    EXPECT_EQ(joint.xMotion, c.linear);
    EXPECT_EQ(joint.yMotion, c.linear);
    EXPECT_EQ(joint.zMotion, c.linear);
  }
}

TEST_F(RagdollUtilityTest, WithoutProjectionTheModeIsNoneButAngleAndDistanceAreStillCopied) {
  CharacterJoint& character = OddJoint(lower, upper.GetComponent<RigidBody>());
  // Only the flag changes, while the angle of 12 and the distance of 0.3 stay set. This shows that
  // the flag selects the mode and does not gate the other two values.
  character.enableProjection = false;
  ConfigurableJoint& joint = RagdollUtility::ConvertToConfigurableJoint(character);
  EXPECT_EQ(joint.projectionMode, JointProjectionMode::None);
  EXPECT_EQ(joint.projectionAngle, 12);
  EXPECT_FLOAT_EQ(joint.projectionDistance, 0.3f);
}

TEST_F(RagdollUtilityTest, TheCharacterJointGoesAtOnceWhileAuthoringAndAtTheFrameEndWhileRunning) {
  // First half: the fixture's scene, where no frame is stepped. The count has to be 1 straight
  // after the call.
  RagdollUtility::ConvertToConfigurableJoint(lower.AddComponent<CharacterJoint>());
  EXPECT_EQ(JointsOn(lower), 1u);
  EXPECT_NE(lower.GetComponent<ConfigurableJoint>(), nullptr);

  testing_support::TestEngine t;
  SceneObject& root = Bone(t.scene(), "Root");
  // A kinematic root is not pulled down by gravity, so the pair stays in place while frames are
  // stepped.
  root.GetComponent<RigidBody>()->SetIsKinematic(true);
  SceneObject& child = Bone(t.scene(), "Child", &root.transform());
  auto& character = child.AddComponent<CharacterJoint>();
  character.connectedBody = root.GetComponent<RigidBody>();
  t.StepFrames(1);
  RagdollUtility::ConvertToConfigurableJoint(character);
  // Until the frame ends the object carries both joints, so code that converts at run time must be
  // ready to find the old one during the rest of that frame.
  EXPECT_EQ(JointsOn(child), 2u);
  t.StepFrames(1);
  EXPECT_EQ(JointsOn(child), 1u);
  // A count of 1 does not say which joint is left, so the type is checked as well.
  EXPECT_EQ(child.GetComponent<CharacterJoint>(), nullptr);
  EXPECT_NE(child.GetComponent<ConfigurableJoint>(), nullptr);
}

TEST_F(RagdollUtilityTest, CopyingAJointLeavesAnchorsAxesConnectionAndTargetAlone) {
  auto& source = lower.AddComponent<ConfigurableJoint>();
  source.breakForce = 11;
  source.breakTorque = 12;
  source.enableCollision = true;
  source.enablePreprocessing = false;
  source.massScale = 4;
  source.lowAngularXLimit = {-10, 0.1f, 1};
  source.highAngularXLimit = {20, 0.2f, 2};
  source.angularYLimit = {30, 0.3f, 3};
  source.angularZLimit = {40, 0.4f, 4};
  source.projectionMode = JointProjectionMode::PositionAndRotation;
  source.projectionAngle = 5;
  source.projectionDistance = 0.5f;
  // Neighbouring axes get different motions, and each angular motion differs from the linear one
  // of the same axis, so taking a value from the wrong group shows up.
  source.xMotion = ConfigurableJointMotion::Limited;
  source.yMotion = ConfigurableJointMotion::Locked;
  source.zMotion = ConfigurableJointMotion::Limited;
  source.angularXMotion = ConfigurableJointMotion::Locked;
  source.angularYMotion = ConfigurableJointMotion::Limited;
  source.angularZMotion = ConfigurableJointMotion::Locked;
  source.angularXDrive = {100, 2, 300, true};
  source.angularYZDrive = {50, 1, 200, false};
  // From here on the source holds values that must not arrive. Each differs from what the target
  // has, for example anchor 9, 9, 9 against 1, 2, 3.
  source.anchor = {9, 9, 9};
  source.connectedAnchor = {8, 8, 8};
  source.axis = {0, 1, 0};
  source.secondaryAxis = {1, 0, 0};
  source.targetRotation = Quaternion::AngleAxis(30, Vector3::up());
  source.linearLimit = {3, 0, 0};

  SceneObject& other = Bone(authoring, "Other");
  auto& target = other.AddComponent<ConfigurableJoint>();
  target.connectedBody = upper.GetComponent<RigidBody>();
  target.anchor = {1, 2, 3};
  target.connectedAnchor = {4, 5, 6};
  target.axis = {0, 0, 1};
  target.secondaryAxis = {0, 1, 0};
  target.targetRotation = Quaternion::AngleAxis(-20, Vector3::right());
  // The snapshot has to be taken before the copy, because the call writes into the target itself.
  // It sits in a joint that belongs to no object.
  ConfigurableJoint before;
  CopyFields(target, before);

  RagdollUtility::CopyConfigurableJoint(source, target);

  EXPECT_EQ(target.breakForce, 11);
  EXPECT_EQ(target.breakTorque, 12);
  EXPECT_TRUE(target.enableCollision);
  EXPECT_FALSE(target.enablePreprocessing);
  EXPECT_EQ(target.massScale, 4);
  EXPECT_EQ(target.lowAngularXLimit, source.lowAngularXLimit);
  EXPECT_EQ(target.highAngularXLimit, source.highAngularXLimit);
  EXPECT_EQ(target.angularYLimit, source.angularYLimit);
  EXPECT_EQ(target.angularZLimit, source.angularZLimit);
  EXPECT_EQ(target.projectionMode, JointProjectionMode::PositionAndRotation);
  EXPECT_EQ(target.projectionAngle, 5);
  EXPECT_EQ(target.projectionDistance, 0.5f);
  EXPECT_EQ(target.xMotion, source.xMotion);
  EXPECT_EQ(target.yMotion, source.yMotion);
  EXPECT_EQ(target.zMotion, source.zMotion);
  EXPECT_EQ(target.angularXMotion, source.angularXMotion);
  EXPECT_EQ(target.angularYMotion, source.angularYMotion);
  EXPECT_EQ(target.angularZMotion, source.angularZMotion);
  EXPECT_EQ(target.angularXDrive, source.angularXDrive);
  EXPECT_EQ(target.angularYZDrive, source.angularYZDrive);

  // The source was never given a connected body, so a copy that included this field would lose the
  // upper bone here.
  EXPECT_EQ(target.connectedBody.get(), upper.GetComponent<RigidBody>());
  EXPECT_EQ(target.anchor, before.anchor);
  EXPECT_EQ(target.connectedAnchor, before.connectedAnchor);
  EXPECT_EQ(target.axis, before.axis);
  EXPECT_EQ(target.secondaryAxis, before.secondaryAxis);
  EXPECT_EQ(target.targetRotation, before.targetRotation);
  EXPECT_EQ(target.linearLimit, before.linearLimit);
}

/// Root/A/B, Root/A/C, Root/D, each part at its own pose.
Transform& Hierarchy(engine::Scene& scene, const char* rootName, float seed) {
  Transform& root = scene.CreateObject(rootName).transform();
  Transform& a = scene.CreateObject("A", &root).transform();
  Transform& b = scene.CreateObject("B", &a).transform();
  Transform& c = scene.CreateObject("C", &a).transform();
  Transform& d = scene.CreateObject("D", &root).transform();
  // Each part gets its own step of 0.7. Seed 1 gives 1, 1.7, 2.4, 3.1 and 3.8, while seed -2 gives
  // -2, -1.3, -0.6, 0.1 and 0.8, so no part starts out with the pose of its counterpart.
  float k = seed;
  for (Transform* part : {&root, &a, &b, &c, &d}) {
    part->SetLocalPosition({k, 2 * k, -k});
    part->SetLocalRotation(Quaternion::Euler(17 * k, 41 * k, -23 * k));
    // The x scale differs between two trees with different seeds, so equal local positions do not
    // give equal world positions. A child at local x 1.7 lies 1.87 along the root's axis at scale
    // 1.1, but only 1.36 at scale 0.8.
    part->SetLocalScale({1 + k * 0.1f, 1, 1});
    k += 0.7f;
  }
  return root;
}

// Rounding builds up through nested rotations and scales, so poses are compared within a small
// tolerance. The hierarchy path in the message names the part that is off.
void ExpectSameWorldPose(const Transform& expected, const Transform& actual) {
  EXPECT_LT(Vector3::Distance(expected.position(), actual.position()), 1e-4f) << actual.object().HierarchyPath();
  EXPECT_LT(Quaternion::Angle(expected.rotation(), actual.rotation()), 0.05f) << actual.object().HierarchyPath();
}

TEST_F(RagdollUtilityTest, CopyPoseReproducesEveryWorldPoseOfAnIdenticalHierarchy) {
  Transform& source = Hierarchy(authoring, "Source", 1);
  Transform& target = Hierarchy(authoring, "Target", -2);
  // B is the third part, so its x scale is 0.94 here and 1.24 in the source. It must still be 0.94
  // after the copy, since a pose covers position and rotation only.
  Vector3 scaleBefore = target.Find("A/B")->localScale();

  RagdollUtility::CopyPose(source, target);

  ExpectSameWorldPose(source, target);
  // Checking children after their parents have moved matters: a parent placed later than its child
  // would carry the child away from its world pose.
  for (const char* path : {"A", "A/B", "A/C", "D"}) ExpectSameWorldPose(*source.Find(path), *target.Find(path));
  EXPECT_EQ(target.Find("A/B")->localScale(), scaleBefore);
}

TEST_F(RagdollUtilityTest, CopyPoseSkipsPartsWithoutCounterpartAndPlacesTheFirstOfSameNamedSiblings) {
  Transform& source = Hierarchy(authoring, "Source", 1);
  Transform& target = authoring.CreateObject("Target").transform();
  // Creation order decides which A counts as the first. Only this one gets a B below it.
  Transform& firstA = authoring.CreateObject("A", &target).transform();
  Transform& secondA = authoring.CreateObject("A", &target).transform();
  Transform& b = authoring.CreateObject("B", &firstA).transform();  // no C and no D
  secondA.SetLocalRotation(Quaternion::AngleAxis(10, Vector3::up()));
  // The local rotation is kept, not the world one, because the copy turns the target root and the
  // second A turns along with it.
  Quaternion secondBefore = secondA.localRotation();

  RagdollUtility::CopyPose(source, target);

  // C and D have no counterpart in the target, so reaching these checks already shows that missing
  // parts are passed over.
  ExpectSameWorldPose(*source.Find("A"), firstA);
  ExpectSameWorldPose(*source.Find("A/B"), b);
  EXPECT_EQ(secondA.localRotation(), secondBefore);
}

}  // namespace
