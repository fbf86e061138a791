#include "engine/camera/CameraRig.h"
#include "engine/render/Camera.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using engine::Vector3;
using testing_support::TestEngine;

namespace {

struct RigScene {
  TestEngine t;
  engine::Camera* camera = nullptr;
  engine::TargetGroup* group = nullptr;
  engine::CameraRig* rig = nullptr;
  std::vector<engine::Transform*> members;

  RigScene() {
    auto& cameraObject = t.scene().CreateObject("Camera");
    camera = &cameraObject.AddComponent<engine::Camera>();
    camera->isMain = true;
    cameraObject.transform().SetRotation(engine::Quaternion::Euler(40, 0, 0));  // looking down and forward
    cameraObject.transform().SetPosition({0, 30, -30});
    auto& rigObject = t.scene().CreateObject("Rig");
    group = &rigObject.AddComponent<engine::TargetGroup>();
    rig = &rigObject.AddComponent<engine::CameraRig>();
    rig->targetGroup = group;
  }
  engine::Transform& AddMember(Vector3 position, float radius) {
    auto& m = t.scene().CreateObject("member").transform();
    m.SetPosition(position);
    group->AddMember(&m, 1, radius);
    members.push_back(&m);
    return m;
  }
  /// True when the sphere around the point lies inside the screen.
  bool InView(Vector3 point, float radius) {
    for (Vector3 offset : {Vector3{radius, 0, 0}, Vector3{-radius, 0, 0}, Vector3{0, 0, radius},
                           Vector3{0, 0, -radius}, Vector3{0, radius, 0}}) {
      Vector3 s = camera->WorldToScreenPoint(point + offset);
      if (s.z <= 0 || s.x < 0 || s.y < 0 || s.x > camera->pixelWidth() || s.y > camera->pixelHeight()) return false;
    }
    return true;
  }
};

TEST(CameraRig, KeepsEveryMemberInViewAfterSettlingAndKeepsItsViewingDirection) {
  RigScene s;
  s.AddMember({0, 0, 0}, 1);
  s.AddMember({12, 0, 8}, 1);
  s.AddMember({-6, 0, 20}, 1.5f);
  auto rotation = s.camera->transform().rotation();
  s.t.StepSeconds(4);
  for (auto* m : s.members) EXPECT_TRUE(s.InView(m->position(), 1)) << m->position().x;
  EXPECT_EQ(s.camera->transform().rotation(), rotation);
}

TEST(CameraRig, FollowsSmoothlyInsteadOfJumping) {
  RigScene s;
  auto& runner = s.AddMember({0, 0, 0}, 1);
  s.t.StepSeconds(4);
  Vector3 settled = s.camera->transform().position();
  runner.SetPosition({20, 0, 0});
  s.t.StepFrames(1);
  Vector3 afterOne = s.camera->transform().position();
  EXPECT_GT(afterOne.x, settled.x);
  EXPECT_LT(afterOne.x - settled.x, 10);  // far short of the 20 it has to go
  s.t.StepSeconds(4);
  EXPECT_TRUE(s.InView(runner.position(), 1));
}

TEST(CameraRig, StartsWithTheGroupAlreadyFramed) {
  RigScene s;
  s.AddMember({40, 0, 60}, 1);  // far from where the camera stands
  s.t.StepFrames(1);
  engine::Vector3 wanted;
  ASSERT_TRUE(s.rig->DesiredPosition(wanted));
  EXPECT_LT(engine::Vector3::Distance(s.camera->transform().position(), wanted), 1e-3f);
  EXPECT_TRUE(s.InView({40, 0, 60}, 1));
}

TEST(CameraRig, AnEmptyGroupLeavesTheCameraWhereItIs) {
  RigScene s;
  Vector3 start = s.camera->transform().position();
  s.t.StepFrames(30);
  EXPECT_EQ(s.camera->transform().position(), start);
}

}  // namespace
