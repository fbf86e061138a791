// Foot soldiers of the shipped levels as a player sees them: upright while they walk up to the rider,
// facing where they go, and limp once dead.
#include "engine/physics/RigidBody.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/SceneObject.h"
#include "game/combat/Enemy_Zako.h"
#include "game/pid/PidControlTarget.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using engine::Transform;
using engine::Vector3;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

struct Soldier {
  NewGame::Enemy_Zako* fighter;
  Transform* hips;
  Transform* spine;
  Transform* head;
};

std::vector<Soldier> Soldiers(engine::SceneObject& level) {
  std::vector<Soldier> found;
  for (NewGame::Enemy_Zako* fighter : level.GetComponentsInChildren<NewGame::Enemy_Zako>()) {
    Transform* hips = &fighter->centerObjectRigidbody->transform();
    Transform* spine = hips->Find("Spine");
    found.push_back({fighter, hips, spine, spine ? spine->Find("Head") : nullptr});
  }
  return found;
}

/// Degrees between a bone's up and the world's.
float Tilt(const Transform& bone) {
  const Vector3 up = bone.rotation() * Vector3::up();
  return std::acos(std::clamp(up.y, -1.0f, 1.0f)) * engine::Rad2Deg;
}

/// Degrees between two directions on the ground.
float FlatAngle(Vector3 a, Vector3 b) {
  const float turn = std::atan2(a.x * b.z - a.z * b.x, a.x * b.x + a.z * b.z);
  return std::fabs(turn) * engine::Rad2Deg;
}

class SoldierPosture : public ::testing::TestWithParam<const char*> {
 protected:
  QuietLog log;
  TestEngine t;
  engine::SceneObject* level = nullptr;

  void SetUp() override {
    auto prefab = t.engine().resources().Load<engine::Prefab>(GetParam());
    ASSERT_TRUE(prefab);
    level = &t.scene().Instantiate(*prefab->root());
  }
};

// Held at the hips alone, the soldiers pitched over them within a second and walked on with their
// heads at hip height and their backs to the rider.
TEST_P(SoldierPosture, LivingSoldiersWalkUpToTheRiderUprightAndFacingWhereTheyGo) {
  std::vector<Soldier> soldiers = Soldiers(*level);
  ASSERT_FALSE(soldiers.empty());
  for (const Soldier& s : soldiers) ASSERT_TRUE(s.spine && s.head) << s.fighter->object().name();

  // Their pose in the level file: standing straight, feet on the ground.
  const float headHeight = soldiers[0].head->position().y;
  const float headAboveHips = headHeight - soldiers[0].hips->position().y;
  std::vector<Vector3> before(soldiers.size());
  float lowestHead = headHeight, shortestNeck = headAboveHips, worstTilt = 0, worstFacing = 0;
  const int framesPerSecond = 60;
  for (int frame = 1; frame <= 6 * framesPerSecond; ++frame) {
    t.StepFrames(1);
    // The first second turns them from their start pose towards the rider.
    if (frame < framesPerSecond) continue;
    for (size_t i = 0; i < soldiers.size(); ++i) {
      const Soldier& s = soldiers[i];
      ASSERT_FALSE(s.fighter->IsDead()) << s.fighter->object().name();
      lowestHead = std::min(lowestHead, s.head->position().y);
      shortestNeck = std::min(shortestNeck, s.head->position().y - s.hips->position().y);
      worstTilt = std::max(worstTilt, Tilt(*s.spine));
      if (frame % framesPerSecond == 0) {
        const Vector3 walked = s.hips->position() - before[i];
        if (frame > framesPerSecond && walked.magnitude() > 0.3f)
          worstFacing = std::max(worstFacing, FlatAngle(s.spine->rotation() * Vector3::forward(), walked));
        before[i] = s.hips->position();
      }
    }
  }
  EXPECT_GT(lowestHead, 0.9f * headHeight) << "shortest " << lowestHead;
  EXPECT_GT(shortestNeck, 0.8f * headAboveHips);
  EXPECT_LT(worstTilt, 20.0f);
  EXPECT_LT(worstFacing, 45.0f);
}

// Their strings hold them up only while they live: a dead soldier drops and lies on the ground.
TEST_P(SoldierPosture, AKilledSoldierGoesLimpAndFallsDown) {
  std::vector<Soldier> soldiers = Soldiers(*level);
  ASSERT_FALSE(soldiers.empty());
  t.StepSeconds(1.0f);
  const Soldier& s = soldiers[0];
  const float standing = s.head->position().y;
  s.fighter->TakeDamage(s.fighter->Health());
  float lowest = standing;
  for (int frame = 0; frame < 3 * 60; ++frame) {
    t.StepFrames(1);
    lowest = std::min(lowest, s.head->position().y);
  }
  ASSERT_TRUE(s.fighter->IsDead());
  for (auto* target : s.fighter->object().GetComponentsInChildren<NewGame::PidControlTarget>(true))
    EXPECT_FALSE(target->enabled()) << target->object().name();
  EXPECT_LT(lowest, 0.4f * standing);
  // The others are still on their feet.
  EXPECT_GT(soldiers.back().head->position().y, 0.8f * standing);
}

// The first level's unarmed soldiers and the second's, half of them with spears.
INSTANTIATE_TEST_SUITE_P(ShippedLevels, SoldierPosture, ::testing::Values("Levels/Combat1", "Levels/Combat2"),
                         [](const auto& info) { return std::string(info.param).substr(7); });

}  // namespace
