/*
 * Runs a camera rig inside a test engine and judges it by where things land on the screen. Each
 * test builds a RigScene, adds members to its target group, sets the rig's framing fields, steps
 * the engine and then projects world points through the camera. Some tests look only at the
 * settled picture after several seconds, while others sample single frames to check the smoothing
 * or the limits that must hold during movement. Screen positions are divided by the pixel size, so
 * the expected values are shares of the width and height, whatever the aspect.
 */
#include "engine/camera/CameraRig.h"
#include "engine/render/Camera.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using engine::Vector3;
using testing_support::TestEngine;

namespace {

// One scene with a main camera and a rig that follows a target group. The pointers refer to
// objects created in the scene of t, so they are usable only while this struct lives.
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
  // Adds a member of weight 1 and remembers it in the order of the calls. Tests with a focus add
  // the player first, and the search for the nearest enemy relies on that place.
  engine::Transform& AddMember(Vector3 position, float radius) {
    auto& m = t.scene().CreateObject("member").transform();
    m.SetPosition(position);
    group->AddMember(&m, 1, radius);
    members.push_back(&m);
    return m;
  }
  /// True when the sphere around the point lies inside the screen.
  bool InView(Vector3 point, float radius) {
    // Five points on the sphere stand for the whole of it: both ways along x and z, and straight
    // up.
    for (Vector3 offset : {Vector3{radius, 0, 0}, Vector3{-radius, 0, 0}, Vector3{0, 0, radius},
                           Vector3{0, 0, -radius}, Vector3{0, radius, 0}}) {
      Vector3 s = camera->WorldToScreenPoint(point + offset);
      // A point behind the camera can still project to x and y within the screen, so the depth has
      // to be checked as well.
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
  // Read before the first step, because the rig may move the camera but must leave this value
  // exactly as it was.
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
  // After one frame the camera must have started towards the runner but covered less than half of
  // the 20 units.
  EXPECT_GT(afterOne.x, settled.x);
  EXPECT_LT(afterOne.x - settled.x, 10);  // far short of the 20 it has to go
  s.t.StepSeconds(4);
  EXPECT_TRUE(s.InView(runner.position(), 1));
}

TEST(CameraRig, StartsWithTheGroupAlreadyFramed) {
  RigScene s;
  s.AddMember({40, 0, 60}, 1);  // far from where the camera stands
  // A single frame is enough here: the first framing is taken up at once, where later changes are
  // smoothed over time.
  s.t.StepFrames(1);
  engine::Vector3 wanted;
  ASSERT_TRUE(s.rig->DesiredPosition(wanted));
  EXPECT_LT(engine::Vector3::Distance(s.camera->transform().position(), wanted), 1e-3f);
  EXPECT_TRUE(s.InView({40, 0, 60}, 1));
}

TEST(CameraRig, HoldsTheFocusLowInTheMiddleAndTheOthersInViewAtEveryScreenShape) {
  struct Shape {
    const char* name;
    float aspect;
  };
  for (Shape shape : {Shape{"9:21", 9.0f / 21}, Shape{"9:16", 9.0f / 16}, Shape{"3:4", 0.75f}, Shape{"4:3", 4.0f / 3}}) {
    RigScene s;
    s.camera->SetAspect(shape.aspect);
    auto& player = s.AddMember({0, 1, 0}, 2);
    s.AddMember({6, 1, 9}, 1);
    s.AddMember({-5, 1, 4}, 1);
    s.rig->focus = &player;
    s.rig->focusScreenHeight = 0.3f;
    s.t.StepSeconds(4);
    Vector3 seen = s.camera->WorldToScreenPoint(player.position());
    // Pixels divided by the screen size give shares, so 0.5 is the middle and one tolerance serves
    // each aspect. Screen y grows upwards, which makes 0.3 a place in the lower part.
    EXPECT_NEAR(seen.x / s.camera->pixelWidth(), 0.5f, 0.01f) << shape.name;
    EXPECT_NEAR(seen.y / s.camera->pixelHeight(), 0.3f, 0.01f) << shape.name;
    for (auto* m : s.members) EXPECT_TRUE(s.InView(m->position(), 1)) << shape.name;
  }
}

TEST(CameraRig, NeverDrawsTheFocusSmallerThanItsShareOfTheScreenEvenIfOthersLeaveTheView) {
  RigScene s;
  auto& player = s.AddMember({0, 1, 0}, 2);
  // This member and the minimum size of the focus cannot both be satisfied. The test expects the
  // size to win, so the member ends outside the view.
  s.AddMember({60, 0, 80}, 1);  // far beyond what fits with the player that big
  s.rig->focus = &player;
  s.rig->focusSize = 3;
  s.rig->minimumFocusShare = 0.1f;
  s.t.StepSeconds(4);
  const Vector3 foot = s.camera->WorldToScreenPoint(player.position());
  // The offset of 3 equals focusSize and is turned by the camera's rotation, so it runs along the
  // camera's own up axis. The measured height is therefore not shortened by the camera's downward
  // tilt.
  const Vector3 head = s.camera->WorldToScreenPoint(player.position() + s.camera->transform().rotation() * Vector3{0, 3, 0});
  EXPECT_GE((head.y - foot.y) / s.camera->pixelHeight(), 0.1f - 1e-3f);
  EXPECT_FALSE(s.InView({60, 0, 80}, 1));
}

// The levels' framing: the rider low in the middle, free to slide a little, never below 0.13 of the height.
void FrameLikeTheLevels(engine::CameraRig& rig, engine::Transform& player) {
  rig.focus = &player;
  rig.focusScreenHeight = 0.3f;
  // With the place at (0.5, 0.3), this slack allows x from 0.34 to 0.66 and y from 0.22 to 0.38.
  // The tests repeat these numbers in their limits, so a change here has to be made there too.
  rig.focusSlack = {0.16f, 0.08f};
  rig.focusSize = 3;
  rig.minimumFocusShare = 0.13f;
  rig.margin = 0.1f;
  rig.minimumDistance = 10;
  rig.smoothTime = 0.25f;
  // Much longer than smoothTime; the test of coming in and backing away depends on this
  // difference.
  rig.zoomInTime = 0.8f;
}

// The focus's depth along the view, and its place on the screen.
struct Framing {
  float depth;
  Vector3 screen;
};
Framing FramingOf(const engine::Camera& camera, const engine::Transform& focus) {
  // Undoing the camera's rotation turns the world offset into camera axes, where z is the distance
  // along the view.
  const Vector3 seen = engine::Quaternion::Inverse(camera.transform().rotation()) * (focus.position() - camera.transform().position());
  return {seen.z, camera.WorldToScreenPoint(focus.position())};
}

// The fight moves away or ends (the last enemy falls): the view comes in to the rider over most of
// a second instead of snapping in; a new enemy far off is taken in as quickly as before.
TEST(CameraRig, ComesInCloserSlowlyAndBacksAwayQuickly) {
  for (bool in : {true, false}) {
    SCOPED_TRACE(in ? "coming in" : "backing away");
    RigScene s;
    s.camera->transform().SetRotation(engine::Quaternion::Euler(50, 0, 0));
    auto& player = s.AddMember({0, 2, 0}, 2.5f);
    // The two runs use the same pair of enemy positions in opposite order, so they differ in the
    // direction of the zoom and not in its ends.
    auto& enemy = s.AddMember(in ? Vector3{-9, 1, 17} : Vector3{0, 1, 3}, 1.5f);
    FrameLikeTheLevels(*s.rig, player);
    s.t.StepSeconds(3);
    const float from = FramingOf(*s.camera, player).depth;
    enemy.SetPosition(in ? Vector3{0, 1, 3} : Vector3{-9, 1, 17});
    Vector3 wanted;
    s.t.StepFrames(1);
    ASSERT_TRUE(s.rig->DesiredPosition(wanted));
    // The same depth as in FramingOf, but measured from the position the rig is heading for
    // instead of where the camera stands now.
    const float to = (engine::Quaternion::Inverse(s.camera->transform().rotation()) * (player.position() - wanted)).z;
    // The share below divides by this difference, so a case that barely moved the camera would
    // prove nothing.
    ASSERT_GT(std::abs(to - from), 3.0f) << "the case moves the camera";
    s.t.StepSeconds(0.25);
    // The part of the way already covered, whichever direction it goes: 0 is the start and 1 the
    // goal. From 20 to 14 with a present depth of 18 it is (18 - 20) / (14 - 20), a third.
    const float share = (FramingOf(*s.camera, player).depth - from) / (to - from);
    if (in)
      EXPECT_LT(share, 0.3f) << "a quarter of a second in";
    else
      EXPECT_GT(share, 0.5f) << "a quarter of a second in";
    s.t.StepSeconds(3);
    const Framing settled = FramingOf(*s.camera, player);
    EXPECT_NEAR(settled.depth, to, 0.02f * to);
    EXPECT_NEAR(settled.screen.x / s.camera->pixelWidth(), 0.5f, 0.16f + 1e-3f);
    EXPECT_NEAR(settled.screen.y / s.camera->pixelHeight(), 0.3f, 0.08f + 1e-3f);
  }
}

TEST(CameraRig, HoldsTheRiderInTheLowerMiddleAndNeverSmallWhereverTheOthersAreAndHoweverFastItRides) {
  struct Case {
    const char* name;
    std::vector<Vector3> enemies;
    Vector3 velocity;   // the rider's, units per second
    // Both flags are checked only when true. A false one makes no claim, so members may still
    // happen to be in view in such a case.
    bool allInView;     // everyone fits with the rider that big
    bool nearestInView;
  };
  const Case cases[] = {
      {"enemies close around", {{4, 1, 6}, {-3, 1, 3}, {2, 1, -2}}, {}, true, true},
      {"an enemy just behind", {{0, 1, -4}}, {}, true, true},
      {"an enemy off to the side", {{5, 1, 2}}, {}, true, true},
      {"many enemies far apart", {{-28, 1, 25}, {30, 1, 18}, {-25, 1, -20}, {26, 1, -28}, {5, 1, 4}}, {}, false, true},
      {"the last enemy far away", {{45, 1, 60}}, {}, false, false},
      {"a gallop across the screen", {{-6, 1, 8}}, {14, 0, 0}, false, false},
      {"a gallop towards the crowd", {{-4, 1, 30}, {5, 1, 34}, {0, 1, 40}}, {0, 0, 12}, false, false},
  };
  struct Shape {
    const char* name;
    float aspect;
  };
  for (Shape shape : {Shape{"9:21", 9.0f / 21}, Shape{"9:16", 9.0f / 16}, Shape{"4:3", 4.0f / 3}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + shape.name);
      RigScene s;
      s.camera->SetAspect(shape.aspect);
      s.camera->transform().SetRotation(engine::Quaternion::Euler(50, 0, 0));
      auto& player = s.AddMember({0, 2, 0}, 2.5f);
      for (Vector3 e : c.enemies) s.AddMember(e, 1.5f);
      FrameLikeTheLevels(*s.rig, player);
      const float w = static_cast<float>(s.camera->pixelWidth()), h = static_cast<float>(s.camera->pixelHeight());
      float worstX = 0, worstY = 0, smallest = 1;
      // 180 frames at 60 a second are 3 seconds, in which a velocity of 14 carries the rider 42
      // units. The rider is moved before the step, so the rig has to answer that movement within
      // the same frame.
      for (int frame = 0; frame < 180; ++frame) {
        player.SetPosition(player.position() + c.velocity / 60.0f);
        s.t.StepFrames(1);
        const Vector3 foot = s.camera->WorldToScreenPoint(player.position());
        const Vector3 head =
            s.camera->WorldToScreenPoint(player.position() + s.camera->transform().rotation() * Vector3{0, 3, 0});
        // The worst values are gathered from the first frame on, so the limits must hold
        // throughout the ride and not just once the camera has settled.
        worstX = std::max(worstX, std::abs(foot.x / w - 0.5f));
        worstY = std::max(worstY, std::abs(foot.y / h - 0.3f));
        smallest = std::min(smallest, (head.y - foot.y) / h);
      }
      EXPECT_LE(worstX, 0.16f + 1e-3f);
      EXPECT_LE(worstY, 0.08f + 1e-3f);
      EXPECT_GE(smallest, 0.13f - 1e-3f);
      if (c.allInView)
        for (auto* m : s.members) EXPECT_TRUE(s.InView(m->position(), 1.5f)) << m->position().x << ", " << m->position().z;
      if (c.nearestInView) {
        // The search starts at the second member because the first is the player, who would win
        // with a distance of zero. A case that sets nearestInView needs at least one enemy, or the
        // iterator dereferenced below would be the end.
        auto nearest = std::min_element(s.members.begin() + 1, s.members.end(), [&](auto* a, auto* b) {
          return Vector3::Distance(a->position(), player.position()) < Vector3::Distance(b->position(), player.position());
        });
        EXPECT_TRUE(s.InView((*nearest)->position(), 1.5f));
      }
    }
  }
}

TEST(CameraRig, WithinItsAreaTheRiderMovesAwayFromWhereTheOthersAre) {
  struct Case {
    const char* name;
    std::vector<Vector3> enemies;
    bool left, right, down, up;  // where the rider should end up, from its place at (0.5, 0.3)
  };
  const Case cases[] = {
      // Out of reach: the view leans towards it, so more of the way there is shown.
      {"the last enemy far ahead and right", {{45, 1, 60}}, true, false, true, false},
      // Everyone fits: the fight is centred, which lifts the rider above a fight behind it.
      {"a fight just behind", {{-1, 1, -3}, {1, 1, -4}}, false, false, false, true},
      {"a fight off to the left", {{-4, 1, 1}, {-5, 1, 2}}, false, true, false, false},
      {"the rider alone", {}, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RigScene s;
    s.camera->transform().SetRotation(engine::Quaternion::Euler(50, 0, 0));
    auto& player = s.AddMember({0, 2, 0}, 2.5f);
    for (Vector3 e : c.enemies) s.AddMember(e, 1.5f);
    FrameLikeTheLevels(*s.rig, player);
    s.t.StepSeconds(3);
    const Vector3 seen = s.camera->WorldToScreenPoint(player.position());
    const float x = seen.x / s.camera->pixelWidth(), y = seen.y / s.camera->pixelHeight();
    // Comparing with the flag tests both outcomes: a true flag demands a shift of more than 0.03,
    // and a false one forbids it. With left and right both false, x must stay between 0.47 and
    // 0.53.
    EXPECT_EQ(x < 0.5f - 0.03f, c.left) << x;
    EXPECT_EQ(x > 0.5f + 0.03f, c.right) << x;
    EXPECT_EQ(y < 0.3f - 0.02f, c.down) << y;
    EXPECT_EQ(y > 0.3f + 0.02f, c.up) << y;
    EXPECT_LE(std::abs(x - 0.5f), 0.16f + 1e-3f);
    EXPECT_LE(std::abs(y - 0.3f), 0.08f + 1e-3f);
  }
}

TEST(CameraRig, MovesTheCamerasParentSoTheCamerasOwnOffsetRidesOnTop) {
  RigScene s;
  auto& carrier = s.t.scene().CreateObject("Carrier");
  // The carrier takes over the viewing direction before the camera is attached. With an identity
  // local rotation the camera then looks the same way as before.
  carrier.transform().SetRotation(s.camera->transform().rotation());
  s.camera->transform().SetParent(&carrier.transform());
  s.camera->transform().SetLocalPosition({0.1f, 0, 0});
  s.camera->transform().SetLocalRotation(engine::Quaternion::identity());
  s.AddMember({10, 0, 10}, 1);
  s.t.StepSeconds(4);
  Vector3 wanted;
  ASSERT_TRUE(s.rig->DesiredPosition(wanted));
  // The wanted position is reached by the carrier, not the camera, whose local offset of 0.1 has
  // to survive untouched.
  EXPECT_LT(engine::Vector3::Distance(carrier.transform().position(), wanted), 1e-2f);
  EXPECT_EQ(s.camera->transform().localPosition(), (Vector3{0.1f, 0, 0}));
}

TEST(CameraRig, AnEmptyGroupLeavesTheCameraWhereItIs) {
  RigScene s;
  Vector3 start = s.camera->transform().position();
  s.t.StepFrames(30);
  // Exact equality, since with no members not even a tiny drift is allowed over the 30 frames.
  EXPECT_EQ(s.camera->transform().position(), start);
}

}  // namespace
