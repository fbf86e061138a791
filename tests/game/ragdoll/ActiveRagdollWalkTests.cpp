// The humanoid prefab in a running scene: the physical bones follow the walking virtual body,
// and the ragdoll falls when its followers go limp.
#include "game/ragdoll/ActiveRagdoll.h"

#include "engine/anim/Animator.h"
#include "engine/scene/Prefab.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using engine::Quaternion;
using engine::Transform;
using Rellis::ActiveRagdoll;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

class ActiveRagdollWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& floor = t.scene().CreateObject("Floor");
    floor.transform().SetPosition({0, -0.1f, 0});
    floor.AddComponent<engine::BoxCollider>().size = {10, 0.2f, 10};

    prefab = t.engine().resources().Load<engine::Prefab>("Prefabs/RagdollWalker");
    ASSERT_NE(prefab, nullptr);
    ASSERT_NE(prefab->root(), nullptr);
    auto& walker = t.scene().Instantiate(*prefab->root());
    ragdoll = walker.GetComponent<ActiveRagdoll>();
    ASSERT_NE(ragdoll, nullptr);
    hips = walker.transform().Find("Body/Hips");
    head = walker.transform().Find("Body/Hips/Spine/Head");
    ASSERT_NE(hips, nullptr);
    ASSERT_NE(head, nullptr);
    hips->object().GetComponent<engine::RigidBody>()->SetIsKinematic(true);
  }

  TestEngine t;
  QuietLog log;
  std::shared_ptr<engine::Prefab> prefab;
  ActiveRagdoll* ragdoll = nullptr;
  Transform* hips = nullptr;
  Transform* head = nullptr;
};

TEST_F(ActiveRagdollWalkTest, HeldAtTheHipsTheBonesFollowTheWalkAndGoLimpWhenDisabled) {
  ASSERT_EQ(ragdoll->followers().size(), 10u);
  auto* animator = ragdoll->virtualBody()->GetComponent<engine::Animator>();
  ASSERT_NE(animator, nullptr);
  ASSERT_NE(animator->clip, nullptr);

  Transform* leftLeg = hips->Find("LeftUpperLeg");
  float legLowest = 0, legHighest = 0;
  double errorSum = 0;
  int samples = 0;
  const int frames = 5 * 60;
  for (int frame = 0; frame < frames; ++frame) {
    t.StepFrames(1);
    for (const auto& follower : ragdoll->followers()) {
      errorSum += Quaternion::Angle(follower->transform().localRotation(), follower->targetTransform()->localRotation());
      ++samples;
    }
    // Forward swing is a negative turn about the leg's x axis: track it through the leg's direction.
    engine::Vector3 down = leftLeg->localRotation() * engine::Vector3::down();
    float pitch = std::atan2(down.z, -down.y) * engine::Rad2Deg;
    legLowest = std::min(legLowest, pitch);
    legHighest = std::max(legHighest, pitch);
  }
  double meanError = errorSum / samples;
  EXPECT_LT(meanError, 15.0);
  // The leg really walks (the clip swings it 25 degrees each way), so the error above means something.
  EXPECT_GT(legHighest - legLowest, 35.0f);

  float standingHeight = 1.55f;  // the head's place in the prefab, feet on the floor
  ragdoll->SetEnabled(false);
  hips->object().GetComponent<engine::RigidBody>()->SetIsKinematic(false);
  float lowest = head->position().y;
  for (int frame = 0; frame < 2 * 60; ++frame) {
    t.StepFrames(1);
    lowest = std::min(lowest, head->position().y);
  }
  EXPECT_LT(lowest, standingHeight / 2);
  for (const auto& follower : ragdoll->followers()) {
    EXPECT_EQ(follower->configurableJoint()->angularXDrive.positionSpring, 0);
    EXPECT_EQ(follower->configurableJoint()->angularXMotion, engine::ConfigurableJointMotion::Limited);
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0) << (log.Messages().empty() ? "" : log.Messages().front());
}

}  // namespace
