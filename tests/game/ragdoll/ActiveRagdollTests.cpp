/*
 * Tests the commands that turn a jointed skeleton into one driven by springs, and the followers
 * that drive it once it runs. MakeActiveRagdoll swaps character joints for configurable ones,
 * mirrors the bones into a virtual body, and puts a follower on each bone with a configurable
 * joint. The authoring tests run commands in a scene that does not run; the running tests copy the
 * finished rig into a live engine, turn a mirrored bone and read the joint's target or the bone
 * itself. The command has to come before the copy, which carries the followers with it. Followers
 * stand in hierarchy order: skin bone, spine, head, leg.
 */
#include "game/ragdoll/ActiveRagdoll.h"

#include "engine/anim/Animator.h"
#include "engine/data/AuthoringCommands.h"
#include "engine/scene/SceneFile.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using engine::CharacterJoint;
using engine::ConfigurableJoint;
using engine::ConfigurableJointMotion;
using engine::LogLevel;
using engine::Quaternion;
using engine::RigidBody;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;
using Rellis::ActiveRagdoll;
using Rellis::ConfigurableJointRotationFollower;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

// These are compared with the logged messages in full, so they have to match to the letter. The
// first two are errors that stop the command; the other two report its steps.
const char* const kNeedsBody = "_ragdollBodyをセットしてから実行してください";
const char* const kNeedsAvatar = "_ragdollBodyのAnimatorにavatarがセットされていません";
const char* const kConverting = "CharcterJointをConfigurableJointに変換します";
const char* const kCreating = "VirtualBodyを作成します";

/// Ragdoll (ActiveRagdoll) / Body (Animator with avatar):
///   Skin (skinned mesh) / SkinBone (jointed), Hips / Spine / Head, Hips / Leg.
/// Every jointed bone has a character joint on its parent's body; bones start turned.
class RagdollBuilder {
 public:
  // Builds the skeleton from the root outwards, since a joint can only be connected to a body that
  // already exists. The hips have a body but no joint, so they get no follower.
  explicit RagdollBuilder(engine::Scene& scene) : scene_(scene) {
    root = &scene.CreateObject("Ragdoll");
    ragdoll = &root->AddComponent<ActiveRagdoll>();
    body = &scene.CreateObject("Body", &root->transform());
    // The offset, turn and scale differ from the defaults, so a virtual body that failed to take
    // them over would be noticed.
    body->transform().SetLocalPosition({0, 0.2f, 0});
    body->transform().SetLocalRotation(Quaternion::AngleAxis(15, Vector3::up()));
    body->transform().SetLocalScale({1.5f, 1.5f, 1.5f});
    animator = &body->AddComponent<engine::Animator>();
    animator->avatar = std::make_shared<engine::Avatar>();
    animator->avatar->bones = {"Hips", "Hips/Spine", "Hips/Spine/Head", "Hips/Leg"};
    ragdoll->SetRagdollBody(body);

    // Created before the hips, so it comes first among the children of Body and its bone becomes
    // follower 0.
    SceneObject& skin = scene.CreateObject("Skin", &body->transform());
    skin.AddComponent<engine::SkinnedMeshRenderer>();
    hips = &Bone("Hips", body->transform(), {0, 1, 0});
    // Anchors the chain: a drive then turns the bone below and cannot push the hips round instead.
    hips->GetComponent<RigidBody>()->SetIsKinematic(true);
    // Hangs under the skin in the hierarchy but is jointed to the hips, because the skin object
    // has no body of its own.
    skinBone = &Jointed("SkinBone", skin, *hips, {0, 1, 0});
    spine = &Jointed("Spine", *hips, *hips, {0, 0.3f, 0});
    head = &Jointed("Head", *spine, *spine, {0, 0.4f, 0});
    leg = &Jointed("Leg", *hips, *hips, {0.1f, -0.3f, 0});
  }

  // The turn about y grows by 10 degrees with each bone made: hips 10, skin bone 20, spine 30,
  // head 40, leg 50. A follower that ignored the starting rotation, or took it from another bone,
  // would therefore give a wrong target.
  SceneObject& Bone(const char* name, Transform& parent, Vector3 position) {
    SceneObject& o = scene_.CreateObject(name, &parent);
    o.transform().SetLocalPosition(position);
    o.transform().SetLocalRotation(Quaternion::Euler(5, 10 * ++turns_, 3));
    o.AddComponent<RigidBody>().SetUseGravity(false);
    o.AddComponent<engine::SphereCollider>().radius = 0.05f;
    return o;
  }
  // The connected bone must already have its body, as the joint takes it here. It may differ from
  // the parent in the hierarchy.
  SceneObject& Jointed(const char* name, SceneObject& parent, SceneObject& connected, Vector3 position) {
    SceneObject& o = Bone(name, parent.transform(), position);
    o.AddComponent<CharacterJoint>().connectedBody = connected.GetComponent<RigidBody>();
    return o;
  }

  SceneObject* root;
  ActiveRagdoll* ragdoll;
  SceneObject* body;
  engine::Animator* animator;
  SceneObject *hips, *skinBone, *spine, *head, *leg;

 private:
  engine::Scene& scene_;
  int turns_ = 0;
};

// Gives the followers as paths in list order, so one comparison checks both which bones have one
// and how they are sorted.
std::vector<std::string> FollowerPaths(const ActiveRagdoll& ragdoll) {
  std::vector<std::string> paths;
  for (const auto& follower : ragdoll.followers()) paths.push_back(follower->object().HierarchyPath());
  return paths;
}

// The log is declared first, so it is already in place while the scene and the rig are being built
// and outlasts both.
class ActiveRagdollAuthoringTest : public ::testing::Test {
 protected:
  QuietLog log;
  engine::Scene scene{nullptr, "Authoring", false};
  RagdollBuilder rig{scene};
};

// Each case damages a fresh rig in one way and expects the command to fail with exactly one error.
// The untouched child count, character joint and follower list show that the checks run before the
// first change. A missing animator is reported with the same message as a missing avatar.
TEST_F(ActiveRagdollAuthoringTest, TheCommandStopsBeforeChangingAnythingWithoutABodyOrAnAvatar) {
  struct Case {
    const char* name;
    void (*spoil)(RagdollBuilder&);
    const char* error;
  };
  const Case cases[] = {
      {"no body", [](RagdollBuilder& r) { r.ragdoll->SetRagdollBody(nullptr); }, kNeedsBody},
      {"no animator", [](RagdollBuilder& r) { r.body->scene().DestroyNow(*r.animator); }, kNeedsAvatar},
      {"no avatar", [](RagdollBuilder& r) { r.animator->avatar = nullptr; }, kNeedsAvatar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Scene fresh(nullptr, "Authoring", false);
    RagdollBuilder r(fresh);
    c.spoil(r);
    // The log is shared by all the cases, so messages from an earlier one have to go before
    // counting.
    log.Clear();
    EXPECT_FALSE(engine::AuthoringCommands::Run("MakeActiveRagdoll", *r.root));
    EXPECT_EQ(log.Messages(LogLevel::Error), std::vector<std::string>{c.error});
    EXPECT_EQ(log.Count(LogLevel::Info), 0);
    EXPECT_EQ(r.root->transform().childCount(), 1);
    EXPECT_NE(r.spine->GetComponent<CharacterJoint>(), nullptr);
    EXPECT_TRUE(r.ragdoll->followers().empty());
  }
}

// Follows one run through its results: joints converted, skeleton mirrored, followers placed and
// linked.
TEST_F(ActiveRagdollAuthoringTest, TheCommandConvertsJointsMirrorsTheSkeletonAndPlacesFollowers) {
  rig.ragdoll->MakeActiveRagdoll();

  // The order counts too: the joints are converted before the virtual body is made.
  EXPECT_EQ(log.Messages(LogLevel::Info), (std::vector<std::string>{kConverting, kCreating}));
  for (SceneObject* bone : {rig.skinBone, rig.spine, rig.head, rig.leg}) {
    EXPECT_EQ(bone->GetComponent<CharacterJoint>(), nullptr);
    EXPECT_NE(bone->GetComponent<ConfigurableJoint>(), nullptr);
  }

  SceneObject* virtualBody = rig.ragdoll->virtualBody();
  ASSERT_NE(virtualBody, nullptr);
  EXPECT_EQ(virtualBody->name(), "VirtualBody");
  EXPECT_EQ(virtualBody->transform().parent(), &rig.root->transform());
  EXPECT_EQ(virtualBody->transform().localPosition(), rig.body->transform().localPosition());
  EXPECT_EQ(virtualBody->transform().localRotation(), rig.body->transform().localRotation());
  EXPECT_EQ(virtualBody->transform().localScale(), rig.body->transform().localScale());
  auto* animator = virtualBody->GetComponent<engine::Animator>();
  ASSERT_NE(animator, nullptr);
  EXPECT_EQ(animator->avatar, rig.animator->avatar);
  EXPECT_EQ(animator->cullingMode, engine::AnimatorCullingMode::AlwaysAnimate);

  // A bare copy of the bones: transforms only, the skin and what hangs below it left out.
  EXPECT_EQ(virtualBody->transform().Find("Skin"), nullptr);
  for (SceneObject* bone : {rig.hips, rig.spine, rig.head, rig.leg}) {
    // Drops the leading part so that the path counts from Body: "Ragdoll/Body/Hips/Spine" becomes
    // "Hips/Spine", which names the same bone under the virtual body.
    std::string path = bone->HierarchyPath().substr(std::string("Ragdoll/Body/").size());
    Transform* copy = virtualBody->transform().Find(path);
    ASSERT_NE(copy, nullptr) << path;
    // The transform itself counts as a component, so 1 means that no body, collider or joint came
    // along.
    EXPECT_EQ(copy->object().components().size(), 1u) << path;
    EXPECT_EQ(copy->localPosition(), bone->transform().localPosition());
    EXPECT_EQ(copy->localRotation(), bone->transform().localRotation());
  }

  EXPECT_EQ(FollowerPaths(*rig.ragdoll),
            (std::vector<std::string>{"Ragdoll/Body/Skin/SkinBone", "Ragdoll/Body/Hips/Spine",
                                      "Ragdoll/Body/Hips/Spine/Head", "Ragdoll/Body/Hips/Leg"}));
  const auto& followers = rig.ragdoll->followers();
  EXPECT_EQ(followers[0]->targetTransform(), nullptr);  // its mirror was never built
  EXPECT_EQ(followers[1]->targetTransform(), virtualBody->transform().Find("Hips/Spine"));
  EXPECT_EQ(followers[2]->targetTransform(), virtualBody->transform().Find("Hips/Spine/Head"));
  for (const auto& follower : followers) {
    EXPECT_EQ(follower->configurableJoint(), follower->object().GetComponent<ConfigurableJoint>());
    // The default is read from the joint when the command runs; 180 is the spring a converted
    // joint has.
    EXPECT_EQ(follower->defaultSpring(), 180);
  }
  EXPECT_EQ(rig.hips->GetComponent<ConfigurableJointRotationFollower>(), nullptr);
}

// The leg is given its configurable joint by hand. That alone stops the conversion for the whole
// rig: the other bones keep their character joints, and having no configurable joint they get no
// follower.
TEST_F(ActiveRagdollAuthoringTest, OneConfigurableJointAnywhereInTheRagdollMeansNothingIsConverted) {
  scene.DestroyNow(*rig.leg->GetComponent<CharacterJoint>());
  rig.leg->AddComponent<ConfigurableJoint>().connectedBody = rig.hips->GetComponent<RigidBody>();

  rig.ragdoll->MakeActiveRagdoll();

  EXPECT_FALSE(log.Contains(LogLevel::Info, kConverting));
  EXPECT_NE(rig.spine->GetComponent<CharacterJoint>(), nullptr);
  EXPECT_EQ(FollowerPaths(*rig.ragdoll), std::vector<std::string>{"Ragdoll/Body/Hips/Leg"});
}

// The second run finds configurable joints and a virtual body, so it logs neither step and makes
// neither again. It does rebuild the list of followers in the new sibling order, taking the
// component already on each bone instead of adding another.
TEST_F(ActiveRagdollAuthoringTest, RunningTheCommandAgainKeepsTheVirtualBodyAndReusesFollowersInHierarchyOrder) {
  rig.ragdoll->MakeActiveRagdoll();
  SceneObject* virtualBody = rig.ragdoll->virtualBody();
  auto* legFollower = rig.leg->GetComponent<ConfigurableJointRotationFollower>();
  rig.leg->transform().SetSiblingIndex(0);  // the leg now comes before the spine
  log.Clear();

  rig.ragdoll->MakeActiveRagdoll();

  EXPECT_TRUE(log.Messages(LogLevel::Info).empty());
  EXPECT_EQ(rig.ragdoll->virtualBody(), virtualBody);
  // Body and one VirtualBody; a third child would mean a second mirror.
  EXPECT_EQ(rig.root->transform().childCount(), 2);
  EXPECT_EQ(FollowerPaths(*rig.ragdoll),
            (std::vector<std::string>{"Ragdoll/Body/Skin/SkinBone", "Ragdoll/Body/Hips/Leg", "Ragdoll/Body/Hips/Spine",
                                      "Ragdoll/Body/Hips/Spine/Head"}));
  EXPECT_EQ(rig.ragdoll->followers()[1].get(), legFollower);
  EXPECT_EQ(rig.leg->GetComponents<ConfigurableJointRotationFollower>().size(), 1u);
  EXPECT_EQ(legFollower->targetTransform(), virtualBody->transform().Find("Hips/Leg"));
}

// The default spring is read again from the joint on each run. Disable has set the drives to 0 by
// then, so after the rerun the followers no longer know the 180 they had before.
TEST_F(ActiveRagdollAuthoringTest, DisableDropsTheSpringsAndARerunCapturesZeroAsTheDefault) {
  rig.ragdoll->MakeActiveRagdoll();
  ASSERT_TRUE(engine::AuthoringCommands::Run("Disable", *rig.root));
  EXPECT_FALSE(rig.ragdoll->enabled());
  for (const auto& follower : rig.ragdoll->followers()) {
    EXPECT_FALSE(follower->enabled());
    EXPECT_EQ(follower->configurableJoint()->angularXDrive.positionSpring, 0);
    EXPECT_EQ(follower->configurableJoint()->angularYZDrive.positionSpring, 0);
    EXPECT_EQ(follower->configurableJoint()->angularXMotion, ConfigurableJointMotion::Limited);
  }

  rig.ragdoll->MakeActiveRagdoll();
  for (const auto& follower : rig.ragdoll->followers()) EXPECT_EQ(follower->defaultSpring(), 0);
}

// Three different numbers tell the sources apart: 180 is the default, 50 the running spring and 7
// what the joint holds. The command must end at 180 on both drives.
TEST_F(ActiveRagdollAuthoringTest, EnableWritesTheDefaultSpringNotTheRunningOneAndFreesTheJoints) {
  rig.ragdoll->MakeActiveRagdoll();
  rig.ragdoll->SetSpring(50);
  for (const auto& follower : rig.ragdoll->followers()) {
    EXPECT_EQ(follower->spring(), 50);
    follower->configurableJoint()->angularXDrive.positionSpring = 7;
  }

  ASSERT_TRUE(engine::AuthoringCommands::Run("Enable", *rig.root));

  for (const auto& follower : rig.ragdoll->followers()) {
    ConfigurableJoint& joint = *follower->configurableJoint();
    EXPECT_EQ(joint.angularXDrive.positionSpring, 180);
    EXPECT_EQ(joint.angularYZDrive.positionSpring, 180);
    for (ConfigurableJointMotion m : {joint.angularXMotion, joint.angularYMotion, joint.angularZMotion})
      EXPECT_EQ(m, ConfigurableJointMotion::Free);
  }
}

// Here the component sits on the body itself, so the virtual body becomes a child of the very
// hierarchy it mirrors. It must not contain a copy of itself, and its bones must not gain
// followers: the count stays at four.
TEST_F(ActiveRagdollAuthoringTest, WithTheComponentOnTheRagdollRootTheCopyIsNotMirroredIntoItself) {
  engine::Scene other(nullptr, "Authoring", false);
  RagdollBuilder r(other);
  auto& own = r.body->AddComponent<ActiveRagdoll>();
  own.SetRagdollBody(r.body);
  own.MakeActiveRagdoll();
  ASSERT_NE(own.virtualBody(), nullptr);
  EXPECT_EQ(own.virtualBody()->transform().parent(), &r.body->transform());
  EXPECT_EQ(own.virtualBody()->transform().Find("VirtualBody"), nullptr);
  EXPECT_NE(own.virtualBody()->transform().Find("Hips/Spine/Head"), nullptr);
  EXPECT_EQ(own.followers().size(), 4u);
}

TEST(ActiveRagdollCommandTest, TheCommandsRunOnAPrefabFileAndTheirResultIsSavedWithIt) {
  QuietLog log;
  testing_support::TempDir dir;
  const auto file = dir.path() / "Ragdoll.json";
  {
    engine::Scene scene(nullptr, "Authoring", false);
    RagdollBuilder rig(scene);
    // The avatar gets a path before the rig is saved; after loading without resources the animator
    // still has none.
    rig.animator->avatar->SetPath("Avatars/Test");
    engine::SaveObjectsToFile(scene, file, "Prefab");
  }
  engine::Scene scene(nullptr, "Authoring", false);
  ASSERT_TRUE(engine::LoadObjectsFromFile(scene, file, nullptr));
  SceneObject& root = *scene.RootObjects().front();
  // Loading without resources leaves the avatar out: the command refuses and nothing is saved.
  EXPECT_FALSE(engine::AuthoringCommands::Run("MakeActiveRagdoll", root));
  EXPECT_TRUE(log.Contains(LogLevel::Error, kNeedsAvatar));
  EXPECT_FALSE(engine::AuthoringCommands::Run("Enable", root.transform().Find("Body")->object()));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "[ActiveRagdoll] Ragdoll/Body: no ActiveRagdoll"));

  // An avatar without any bones is enough for the command. The mirrored skeleton still gets its
  // Hips/Spine, so it is built from the hierarchy and not from the avatar's list.
  root.transform().Find("Body")->object().GetComponent<engine::Animator>()->avatar = std::make_shared<engine::Avatar>();
  ASSERT_TRUE(engine::AuthoringCommands::Run("MakeActiveRagdoll", root));
  // Has to follow MakeActiveRagdoll, which captures the default spring while the joints still have
  // it. The file then holds both values, 180 in the follower and 0 in the joint's drive, and the
  // checks after the reload tell them apart.
  ASSERT_TRUE(engine::AuthoringCommands::Run("Disable", root));
  engine::SaveObjectsToFile(scene, file, "Prefab");

  engine::Scene reloaded(nullptr, "Authoring", false);
  ASSERT_TRUE(engine::LoadObjectsFromFile(reloaded, file, nullptr));
  auto* ragdoll = reloaded.RootObjects().front()->GetComponent<ActiveRagdoll>();
  ASSERT_NE(ragdoll, nullptr);
  ASSERT_NE(ragdoll->virtualBody(), nullptr);
  EXPECT_FALSE(ragdoll->enabled());
  ASSERT_EQ(ragdoll->followers().size(), 4u);
  const auto& spine = ragdoll->followers()[1];
  ASSERT_TRUE(spine);
  EXPECT_FALSE(spine->enabled());
  EXPECT_EQ(spine->targetTransform(), ragdoll->virtualBody()->transform().Find("Hips/Spine"));
  EXPECT_EQ(spine->configurableJoint(), spine->object().GetComponent<ConfigurableJoint>());
  EXPECT_EQ(spine->defaultSpring(), 180);
  EXPECT_EQ(spine->configurableJoint()->angularXDrive.positionSpring, 0);
}

/// The authored rig copied into a running scene, as a level would place it.
class ActiveRagdollRunningTest : public ::testing::Test {
 protected:
  // A fatal failure in here makes gtest skip the test body, so the tests can use the ragdoll and
  // its four followers without checking again.
  void SetUp() override {
    rig.ragdoll->MakeActiveRagdoll();
    SceneObject& copy = t.scene().Instantiate(*rig.root);
    ragdoll = copy.GetComponent<ActiveRagdoll>();
    ASSERT_NE(ragdoll, nullptr);
    ASSERT_EQ(ragdoll->followers().size(), 4u);
  }
  ConfigurableJointRotationFollower& Follower(size_t index) { return *ragdoll->followers()[index]; }
  // Not for index 0: the skin bone's follower has no target, and there would be nothing to refer
  // to.
  Transform& Mirror(size_t index) { return *Follower(index).targetTransform(); }

  QuietLog log;
  engine::Scene authoring{nullptr, "Authoring", false};
  RagdollBuilder rig{authoring};
  TestEngine t{0.02};
  ActiveRagdoll* ragdoll = nullptr;
};

// The starting rotation is what later targets are measured from, so it has to be the bone's own
// turn and not the identity.
TEST_F(ActiveRagdollRunningTest, FollowersWakeWithTheDefaultSpringAndTheBonesStartingTurn) {
  for (const auto& follower : ragdoll->followers()) {
    EXPECT_EQ(follower->spring(), 180);
    EXPECT_EQ(follower->startLocalRotation(), follower->transform().localRotation());
  }
}

// The target is relative to the starting pose, so a mirror that has not moved asks for no turn at
// all. The loop begins at 1 because the skin bone has no mirror.
TEST_F(ActiveRagdollRunningTest, ABoneMatchingItsStartPoseGetsTheIdentityTarget) {
  t.StepFrames(1);
  for (size_t i = 1; i < 4; ++i) {
    Quaternion target = Follower(i).configurableJoint()->targetRotation;
    EXPECT_LT(Quaternion::Angle(target, Quaternion::identity()), 0.01f) << Follower(i).object().name();
  }
}

// The joint wants the inverse of the bone's turn, expressed in the frame its two axes span. With
// the joint's axis along y, 30 degrees about local y thus become -30 degrees about x. Each case
// sets the axes on the authored joint before the copy is made, so the follower wakes with them.
TEST_F(ActiveRagdollRunningTest, TheTargetIsTheAnimatedTurnTakenBackAndCarriedIntoTheJointFrame) {
  struct Case {
    Vector3 axis, secondary;
    Vector3 turnAbout;     // the animated bone turns 30 degrees about this local axis
    Vector3 targetAbout;   // and the target is -30 degrees about this joint-space axis
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}},
      {{0, 1, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},  // about the joint's axis: joint-space x
      {{0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}},  // about its secondary axis: joint-space y
  };
  for (const Case& c : cases) {
    engine::Scene scene(nullptr, "Authoring", false);
    RagdollBuilder r(scene);
    r.ragdoll->MakeActiveRagdoll();
    ConfigurableJoint& joint = *r.leg->GetComponent<ConfigurableJoint>();
    joint.axis = c.axis;
    joint.secondaryAxis = c.secondary;
    TestEngine engine;
    auto* copy = engine.scene().Instantiate(*r.root).GetComponent<ActiveRagdoll>();
    ConfigurableJointRotationFollower& leg = *copy->followers()[3];
    Transform& mirror = *leg.targetTransform();
    // Multiplied on the right, so the turn is about the bone's own axes in its starting pose and
    // not about its parent's.
    mirror.SetLocalRotation(leg.startLocalRotation() * Quaternion::AngleAxis(30, c.turnAbout));
    engine.StepFrames(1);
    Quaternion expected = Quaternion::AngleAxis(-30, c.targetAbout);
    EXPECT_LT(Quaternion::Angle(leg.configurableJoint()->targetRotation, expected), 0.05f)
        << c.axis.x << c.axis.y << " turn " << c.turnAbout.x << c.turnAbout.y << c.turnAbout.z;
  }
}

TEST(ActiveRagdollDriveTest, TheDriveTurnsTheBoneToTheAnimatedBonesLocalRotation) {
  // No gravity and a kinematic parent: the drive alone turns the leg, so it must end up where the
  // animated leg is, whatever frame its joint uses. This ties the follower to the joints' convention.
  struct Case {
    Vector3 axis, secondary, turnAbout;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {1, 0, 0}},
      {{1, 0, 0}, {0, 1, 0}, {0, 1, 1}},
      {{0, 0.6f, 0.8f}, {1, 0, 0}, {1, 0.5f, 0}},
  };
  for (const Case& c : cases) {
    engine::Scene scene(nullptr, "Authoring", false);
    RagdollBuilder r(scene);
    r.ragdoll->MakeActiveRagdoll();
    ConfigurableJoint& joint = *r.leg->GetComponent<ConfigurableJoint>();
    joint.axis = c.axis;
    joint.secondaryAxis = c.secondary;
    // Without damping the spring would keep swinging the leg past its goal; with it the leg has to
    // settle within the 100 steps, which are 2 seconds.
    joint.angularXDrive.positionDamper = joint.angularYZDrive.positionDamper = 2;
    TestEngine engine{0.02};
    auto* copy = engine.scene().Instantiate(*r.root).GetComponent<ActiveRagdoll>();
    copy->SetEnabled(true);
    ConfigurableJointRotationFollower& leg = *copy->followers()[3];
    Quaternion animated = leg.startLocalRotation() * Quaternion::AngleAxis(40, c.turnAbout);
    leg.targetTransform()->SetLocalRotation(animated);
    engine.StepFrames(100);
    // Packs the axis of the turn into one number to tell the cases apart in a failure: (0, 1, 1)
    // gives 110 and (1, 0.5, 0) gives 6.
    SCOPED_TRACE(c.turnAbout.x + 10 * c.turnAbout.y + 100 * c.turnAbout.z);
    EXPECT_LT(Quaternion::Angle(leg.transform().localRotation(), animated), 2.0f);
    // The animated leg is 40 degrees from the start, so ending within 2 degrees of it leaves more
    // than 38 of actual turning.
    EXPECT_GT(Quaternion::Angle(leg.transform().localRotation(), leg.startLocalRotation()), 38.0f);
  }
}

// While the follower is off, the new spring is only remembered and the joint stays limp at 0.
// Switching the component on writes the remembered 50, unlike the Enable command, which goes back
// to the default.
TEST_F(ActiveRagdollRunningTest, SetSpringOnALimpFollowerOnlyStoresItUntilItIsEnabledAgain) {
  ragdoll->SetEnabled(false);
  ConfigurableJoint& joint = *Follower(1).configurableJoint();
  EXPECT_EQ(joint.angularXDrive.positionSpring, 0);

  ragdoll->SetSpring(50);
  EXPECT_EQ(Follower(1).spring(), 50);
  EXPECT_EQ(joint.angularXDrive.positionSpring, 0);

  ragdoll->SetEnabled(true);
  EXPECT_EQ(joint.angularXDrive.positionSpring, 50);  // the running spring, not the default
  EXPECT_EQ(joint.angularYZDrive.positionSpring, 50);
  EXPECT_EQ(joint.angularXMotion, ConfigurableJointMotion::Free);
}

TEST_F(ActiveRagdollRunningTest, AFollowerWithNothingSoundToFollowLeavesItsJointAloneAndSaysSoOnce) {
  // The skin bone has no mirror; the head's joint frame is degenerate.
  auto& headJoint = *rig.head->GetComponent<ConfigurableJoint>();
  // An axis and its opposite span no plane, so no joint frame can be built from them. The change
  // is made on the authored rig, and it takes a new copy to bring it into the running scene.
  headJoint.secondaryAxis = headJoint.axis * -2.0f;
  // The copy made by SetUp goes first, or the warnings of its followers would be counted with
  // those of the new one.
  t.scene().DestroyNow(ragdoll->object());
  SceneObject& copy = t.scene().Instantiate(*rig.root);
  auto* fresh = copy.GetComponent<ActiveRagdoll>();
  Quaternion odd = Quaternion::AngleAxis(10, Vector3::up());
  // An unusual rotation serves as a marker: if the follower wrote any target at all, it would be
  // lost.
  fresh->followers()[0]->configurableJoint()->targetRotation = odd;
  log.Clear();
  t.StepFrames(5);
  EXPECT_EQ(fresh->followers()[0]->configurableJoint()->targetRotation, odd);
  // Five frames but two warnings: each of the two followers reports its trouble once and not on
  // every frame.
  EXPECT_EQ(log.Count(LogLevel::Warning), 2) << testing::PrintToString(log.Messages());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "SkinBone has no bone to follow; it does not follow"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Head drives a joint whose axis is parallel to its secondary axis"));
  // Going limp still reaches their joints.
  fresh->SetEnabled(false);
  EXPECT_EQ(fresh->followers()[0]->configurableJoint()->angularXDrive.positionSpring, 0);
}

// The follower notices by itself that its joint has given way. Disabling the ragdoll afterwards
// still goes through all the followers, and the one without a working joint must neither raise an
// exception nor keep the others from going limp.
TEST_F(ActiveRagdollRunningTest, ABrokenJointSilencesItsFollowerAndTheOthersCarryOn) {
  ConfigurableJoint& legJoint = *Follower(3).configurableJoint();
  legJoint.breakForce = 0;  // gives way at the next step
  t.StepFrames(2);
  EXPECT_TRUE(Follower(3).broken());
  EXPECT_FALSE(Follower(2).broken());
  log.Clear();
  ragdoll->SetEnabled(false);
  t.StepFrames(2);
  EXPECT_EQ(log.Count(LogLevel::Exception), 0);
  EXPECT_FALSE(Follower(3).enabled());
  EXPECT_EQ(Follower(2).configurableJoint()->angularXDrive.positionSpring, 0);
}

// Each case takes one thing from the leg in the middle of play and turns the head's mirror at the
// same time, so the same frames show the leg's follower stopping and the head's still working.
TEST_F(ActiveRagdollRunningTest, AFollowerWhoseBoneOrJointIsDestroyedInPlayStopsSaysSoOnceAndTheOthersCarryOn) {
  // Follower 3 drives the leg, follower 2 the arm; the leg loses what it needs mid-play.
  struct Case {
    bool losesBone;  // else its joint
    const char* warning;
  };
  const Case cases[] = {
      {true, "has no bone to follow; it does not follow"},
      {false, "has no joint to drive; it does not follow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    t.scene().DestroyNow(ragdoll->object());
    ragdoll = t.scene().Instantiate(*rig.root).GetComponent<ActiveRagdoll>();
    ragdoll->SetEnabled(true);
    t.StepFrames(1);
    ConfigurableJoint* legJoint = Follower(3).configurableJoint();
    // Taken before the loss, to show later that the follower did not write a new target once its
    // bone was gone.
    const Quaternion legTarget = legJoint->targetRotation;
    if (c.losesBone) {
      t.scene().DestroyNow(Mirror(3).object());
    } else {
      t.scene().DestroyNow(*legJoint);
    }
    // Cleared after the loss and before the next frames, so the single warning must come from the
    // follower as it steps.
    log.Clear();
    Mirror(2).SetLocalRotation(Follower(2).startLocalRotation() * Quaternion::AngleAxis(30, Vector3::right()));
    t.StepFrames(3);
    EXPECT_EQ(log.Count(LogLevel::Exception), 0) << testing::PrintToString(log.Messages());
    EXPECT_EQ(log.Count(LogLevel::Warning), 1) << testing::PrintToString(log.Messages());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, c.warning)) << testing::PrintToString(log.Messages());
    // Only when the bone was lost: in the other case the joint has been destroyed and the pointer
    // must not be used.
    if (c.losesBone) EXPECT_EQ(legJoint->targetRotation, legTarget);
    // The mirror turned by 30 degrees, so a target more than 25 degrees from the identity shows
    // that this follower is still writing.
    EXPECT_GT(Quaternion::Angle(Follower(2).configurableJoint()->targetRotation, Quaternion::identity()), 25.0f);
  }
}

}  // namespace
