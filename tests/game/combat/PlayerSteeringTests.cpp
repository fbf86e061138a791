#include "engine/input/Joystick.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/SceneObject.h"
#include "game/combat/CavalryBase.h"
#include "game/combat/EnemyBase.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::Vector3;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

/// The first combat level with its enemies gone, played at a chosen frame rate.
struct SteeredLevel {
  QuietLog log;
  TestEngine t;
  engine::Joystick* stick = nullptr;
  engine::RigidBody* chest = nullptr;
  NewGame::CavalryBase* mount = nullptr;

  explicit SteeredLevel(double framesPerSecond) : t(1.0 / framesPerSecond) {
    auto prefab = t.engine().resources().Load<engine::Prefab>("Levels/Combat1");
    if (!prefab) return;
    engine::SceneObject& level = t.scene().Instantiate(*prefab->root());
    for (NewGame::EnemyBase* e : level.GetComponentsInChildren<NewGame::EnemyBase>()) e->object().SetActive(false);
    stick = t.scene().FindFirst<engine::Joystick>();
    mount = t.scene().FindFirst<NewGame::CavalryBase>();
    if (engine::SceneObject* o = t.scene().Find("CombatLevel1/Player/Horse/Chest")) chest = o->GetComponent<engine::RigidBody>();
    t.StepFrames(1);
  }
  bool ready() const { return stick && chest && mount; }
};

struct CircleCase {
  double framesPerSecond;
  float turnsPerSecond;
};

/// A thumb circling the stick: the horse turns with it on the spot, whatever the frame rate. The
/// hops once pushed along the stick wherever it pointed, which at a turn a second was the same way
/// every hop; and a heading chasing a stick more than half a turn ahead on slow frames turned back.
TEST(PlayerSteering, CirclingTheStickTurnsTheHorseWithItWhereItStands) {
  for (const CircleCase c : {CircleCase{20, 1.0f}, CircleCase{20, 1.5f}, CircleCase{60, 1.0f}, CircleCase{60, 1.5f}}) {
    SCOPED_TRACE(testing::Message() << c.framesPerSecond << " fps, " << c.turnsPerSecond << " turns/s");
    SteeredLevel s(c.framesPerSecond);
    ASSERT_TRUE(s.ready());
    const Vector3 start = s.chest->position();
    const float headingBefore = s.mount->currentRotationAngle();
    const int frames = static_cast<int>(10 * c.framesPerSecond);
    float travelled = 0;
    for (int frame = 0; frame < frames; ++frame) {
      // Clockwise seen on the screen, starting straight up.
      const float a = static_cast<float>(frame / c.framesPerSecond) * c.turnsPerSecond * 360 * engine::Deg2Rad;
      s.stick->SetValues(std::sin(a), std::cos(a));
      s.t.StepFrames(1);
      const Vector3 p = s.chest->position();
      travelled = std::max(travelled, std::hypot(p.x - start.x, p.z - start.z));
    }
    // Clockwise on the stick lowers the mount's heading; it trails the stick by under a turn.
    const float stickTurns = 10 * c.turnsPerSecond;
    const float turned = (headingBefore - s.mount->currentRotationAngle()) / 360;
    EXPECT_GT(turned, stickTurns - 1);
    EXPECT_LT(turned, stickTurns + 0.01f);
    // The horse stamps about on its hops, a stride or two, no more.
    EXPECT_LT(travelled, 4.0f);
  }
}

/// A straight drag still rides where the stick points, at either frame rate.
TEST(PlayerSteering, AStraightDragRidesWhereTheStickPoints) {
  for (const double fps : {20.0, 60.0}) {
    SCOPED_TRACE(fps);
    SteeredLevel s(fps);
    ASSERT_TRUE(s.ready());
    const Vector3 start = s.chest->position();
    s.stick->SetValues(1, 0);  // to world +x
    s.t.StepSeconds(6);
    const Vector3 moved = s.chest->position() - start;
    EXPECT_GT(moved.x, 8.0f);
    EXPECT_LT(std::fabs(moved.z), moved.x * 0.3f);
  }
}

}  // namespace
