#include "tests/engine/physics/PhysicsFixture.h"

#include <string>
#include <vector>

using namespace engine;
using namespace physics_tests;

namespace {

using PhysicsIslands = PhysicsTest;

// Each body dropped on the floor is an island of its own with its own contacts; the world sorts
// the contacts by island and hands the solver small islands in batches. A contact given to the
// wrong island, or left out, lets a body sink through the floor.
TEST_F(PhysicsIslands, EveryOneOfManySeparateBodiesComesToRestOnTheFloor) {
  Floor();
  struct Dropped {
    RigidBody* body;
    float restingY;
  };
  std::vector<Dropped> dropped;
  for (int i = 0; i < 60; ++i) {
    const float x = -9.0f + 2.0f * static_cast<float>(i % 10), z = -9.0f + 3.0f * static_cast<float>(i / 10);
    const float height = 0.5f + 0.25f * static_cast<float>(i % 7);
    RigidBody& body = Body("Dropped" + std::to_string(i), {x, 1.5f + 0.3f * static_cast<float>(i % 5), z});
    if (i % 3 == 0) {
      Ball(body.object(), height / 2);
    } else {
      Box(body.object(), {0.6f, height, 0.6f});
    }
    dropped.push_back({&body, height / 2});
  }
  Steps(150);
  for (size_t i = 0; i < dropped.size(); ++i)
    EXPECT_NEAR(dropped[i].body->position().y, dropped[i].restingY, 0.03f) << "body " << i;
}

// A box left at rest long enough falls asleep with its island; whatever reaches it must wake it.
TEST_F(PhysicsIslands, ABoxAsleepOnTheFloorIsWokenByWhatReachesIt) {
  enum class Reach { RollingBall, KinematicPusher };
  for (Reach reach : {Reach::RollingBall, Reach::KinematicPusher}) {
    SCOPED_TRACE(reach == Reach::RollingBall ? "rolling ball" : "kinematic pusher");
    BoxCollider& floor = Floor();
    RigidBody& box = Body("Box", {0, 0.5f, 0});
    Box(box.object(), {1, 1, 1});
    Steps(200);  // four seconds at rest: two are enough to fall asleep
    const float restingX = box.position().x;
    ASSERT_NEAR(box.position().y, 0.5f, 0.02f);

    RigidBody& mover = Body("Mover", {-3, 0.5f, 0}, 5);
    if (reach == Reach::RollingBall) {
      Ball(mover.object(), 0.4f);
      mover.SetPosition({-3, 0.4f, 0});
      mover.SetVelocity({8, 0, 0});
    } else {
      Box(mover.object(), {1, 1, 1});
      mover.SetIsKinematic(true);
    }
    for (int i = 1; i <= 60; ++i) {
      if (reach == Reach::KinematicPusher) mover.MovePosition({-3 + 0.05f * static_cast<float>(i), 0.5f, 0});
      Steps(1);
    }
    EXPECT_GT(box.position().x, restingX + 0.2f);
    scene().DestroyNow(box.object());
    scene().DestroyNow(mover.object());
    scene().DestroyNow(floor.object());
    Steps(1);
  }
}

}  // namespace
