/*
 * Checks that the scene's hash follows its physical state: equal for equal states, different after
 * a small change to one quantity, and repeatable when the same scene is run again. Each test calls
 * Build first, which fills the list of bodies and runs some steps, then hashes whatever scene the
 * fixture currently holds.
 */
#include "engine/app/InputRecording.h"
#include "engine/physics/SimulationHash.h"

#include "tests/engine/physics/PhysicsFixture.h"

namespace {

using physics_tests::PhysicsTest;

class SimulationHashTest : public PhysicsTest {
 protected:
  /// Two boxes falling onto each other: a state with positions, turns and speeds.
  void Build() {
    for (int i = 0; i < 2; ++i) {
      engine::RigidBody& body = Body("Box" + std::to_string(i), {0.3f * i, 1.0f + 1.5f * i, 0});
      Box(body.object(), {1, 1, 1});
      bodies.push_back(&body);
    }
    Steps(20);
  }
  uint64_t Hash() { return engine::SimulationHash(scene()); }

  std::vector<engine::RigidBody*> bodies;
};

TEST_F(SimulationHashTest, TheSameStateGivesTheSameHashAndEveryQuantityCounts) {
  Build();
  const uint64_t base = Hash();
  EXPECT_EQ(Hash(), base);
  EXPECT_EQ(engine::HashText(base).size(), 16u);

  engine::RigidBody& b = *bodies[1];
  const engine::Vector3 p = b.position();
  const engine::Quaternion q = b.rotation();
  const engine::Vector3 v = b.velocity();
  const engine::Vector3 w = b.angularVelocity();
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"position by 1 mm", [&] { b.SetPosition(p + engine::Vector3{0, 0.001f, 0}); }},
      {"rotation by half a degree", [&] { b.SetRotation(q * engine::Quaternion::AngleAxis(0.5f, {0, 1, 0})); }},
      {"velocity by 1 mm/s", [&] { b.SetVelocity(v + engine::Vector3{0.001f, 0, 0}); }},
      {"angular velocity by 0.001 rad/s", [&] { b.SetAngularVelocity(w + engine::Vector3{0, 0, 0.001f}); }},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_NE(Hash(), base) << c.what;
    // All four go back, whichever was changed, and the hash must return to base. That way a
    // difference in the next case comes from its own quantity alone.
    b.SetPosition(p);
    b.SetRotation(q);
    b.SetVelocity(v);
    b.SetAngularVelocity(w);
    EXPECT_EQ(Hash(), base) << "restored after " << c.what;
  }
}

TEST_F(SimulationHashTest, ARotationAndItsNegationAreTheSameState) {
  Build();
  engine::RigidBody& b = *bodies[0];
  b.SetRotation(engine::Quaternion::AngleAxis(30, {1, 0, 0}));
  const uint64_t base = Hash();
  const engine::Quaternion q = b.rotation();
  b.SetRotation({-q.x, -q.y, -q.z, -q.w});
  EXPECT_EQ(Hash(), base);
}

TEST_F(SimulationHashTest, TwoRunsOfTheSameSceneGiveTheSameHashesStepByStep) {
  Build();
  std::vector<uint64_t> first;
  // The hash is taken before the step, so the first entry is the state Build left and the last is
  // the one 29 steps later.
  for (int i = 0; i < 30; ++i, Steps(1)) first.push_back(Hash());
  t.Restart();
  // These pointers belong to the scene before the restart, and Build appends, so without this the
  // old ones would stay in front.
  bodies.clear();
  Build();
  std::vector<uint64_t> second;
  for (int i = 0; i < 30; ++i, Steps(1)) second.push_back(Hash());
  EXPECT_EQ(first, second);
  EXPECT_NE(first.front(), first.back()) << "the boxes moved";
}

}  // namespace
