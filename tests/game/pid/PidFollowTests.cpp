#include "game/pid/PidControlTarget.h"
#include "game/pid/PidGoal.h"

#include "engine/physics/RigidBody.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using engine::RigidBody;
using engine::Vector3;
using NewGame::PidControlTarget;
using NewGame::PidGoal;
using testing_support::TestEngine;

namespace {

// A 1 kg body part under gravity, on the default gains, pulled towards a goal that hops forward
// and to the right. The integral takes over the part's weight, so it comes to rest on the goal.
TEST(PidFollow, BodyPartFollowsAGoalThatJumpsAndMovesAndSettlesOnIt) {
  TestEngine t;
  auto& goalObject = t.scene().CreateObject("Goal");
  goalObject.transform().SetPosition({0, 1, 0});
  goalObject.AddComponent<RigidBody>();
  auto& goal = goalObject.AddComponent<PidGoal>();
  auto& partObject = t.scene().CreateObject("Part");
  partObject.transform().SetPosition({0, 1, 0});
  auto& part = partObject.AddComponent<RigidBody>();
  partObject.AddComponent<PidControlTarget>().SetGoal(&goal);
  t.StepFrames(2);

  ASSERT_TRUE(goal.TryJump(3));
  ASSERT_TRUE(goal.TryMove({1, 0, 1}, 2));
  t.StepSeconds(1);
  // The goal's 0.61 s arc carries it 1.2 m along (1, 0, 1); it now rests just below its start height.
  const Vector3 rest = goal.transform().position();
  EXPECT_EQ(goal.Rigidbody()->velocity(), Vector3::zero());
  EXPECT_NEAR(rest.x, 0.87f, 0.05f);
  EXPECT_NEAR(rest.z, rest.x, 1e-5f);
  EXPECT_LE(rest.y, 1);
  EXPECT_GT(part.position().x, 0.2f);  // the part is on its way along the same line
  EXPECT_NEAR(part.position().z, part.position().x, 1e-4f);

  t.StepSeconds(13);
  EXPECT_EQ(goal.transform().position(), rest);
  EXPECT_LT(Vector3::Distance(part.position(), rest), 0.1f);
}

}  // namespace
