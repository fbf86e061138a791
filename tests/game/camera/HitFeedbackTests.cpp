/*
 * Kills enemies by setting their health to zero and checks what HitFeedback makes of it: a camera
 * shake through CameraControl and a change of the engine's time scale. A kill that leaves others
 * alive brings a short hit stop, the last one slow motion. A death takes up to two frames to show,
 * since the enemy must first notice its health and the feedback then notice the dead enemy, so
 * most tests step two frames after a kill.
 */
#include "game/camera/HitFeedback.h"

#include "game/combat/EnemyBase.h"
#include "game/loop/Level.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using engine::Vector3;

namespace {

/// An enemy that stands still; a test kills it by setting its health.
class StillEnemy : public NewGame::EnemyBase {
  NG_OBJECT(StillEnemy, NewGame::EnemyBase)
  void LookAt(Vector3) override {}
  void Move(Vector3, float) override {}
  void Start() override {}
};

/// Removes its level in the very update in which the watched enemy is found dead, as a game loop may.
class LevelRemover : public engine::Component {
  NG_OBJECT(LevelRemover, engine::Component)
 public:
  engine::Ref<NewGame::EnemyBase> watched;
  void Update() override {
    // The component sits on the level's own object, so this takes the level, its manager and the
    // enemies below it away together.
    if (watched && watched->IsDead()) scene().Destroy(object());
  }
};

/// The main scene's camera rig (control, feedback, camera child at local zero) and a level of enemies.
struct FeedbackScene {
  testing_support::TestEngine t;
  engine::SceneObject& rig = t.scene().CreateObject("Camera Rig");
  engine::SceneObject& cameraObject = t.scene().CreateObject("Main Camera", &rig.transform());
  engine::Camera& camera = cameraObject.AddComponent<engine::Camera>();
  NewGame::CameraControl& control = rig.AddComponent<NewGame::CameraControl>();
  NewGame::HitFeedback& feedback = rig.AddComponent<NewGame::HitFeedback>();
  engine::SceneObject& levelObject = t.scene().CreateObject("Level");
  NewGame::Level& level = levelObject.AddComponent<NewGame::Level>();
  NewGame::EnemyManager& manager = levelObject.AddComponent<NewGame::EnemyManager>();
  std::vector<StillEnemy*> enemies;

  explicit FeedbackScene(int count) {
    rig.transform().SetPosition({0, 14, -12});
    rig.transform().SetRotation(engine::Quaternion::AngleAxis(50, Vector3::right()));
    control.mainCamera = &camera;
    control.stiffness = 30;
    feedback.cameraControl = &control;
    manager.level = &level;
    for (int i = 0; i < count; ++i)
      enemies.push_back(&t.scene().CreateObject("Enemy", &levelObject.transform()).AddComponent<StillEnemy>());
    // Lets the feedback set itself up before anything dies. No test here calls Initialize on the
    // control; the feedback does that.
    t.StepFrames(2);
  }
  // Only the health changes here. The enemy counts as dead after its own next update.
  void Kill(int i) { enemies[static_cast<size_t>(i)]->health = 0; }
  float scale() { return t.engine().time().timeScale; }
  Vector3 cameraLocal() { return cameraObject.transform().localPosition(); }
};

TEST(HitFeedback, AKillShakesTheCameraAwayFromRestAndTheShakeEndsWithTheCameraBackAtZero) {
  FeedbackScene s(2);
  ASSERT_NE(s.control.controller(), nullptr) << "the feedback initialises the camera control";
  EXPECT_EQ(s.cameraLocal(), Vector3::zero());
  s.Kill(0);
  float farthest = 0;
  for (int frame = 0; frame < 30; ++frame) {
    s.t.StepFrames(1);
    // The peak over half a second is kept, because a shake can pass close to zero in any single
    // frame.
    farthest = std::max(farthest, s.cameraLocal().magnitude());
  }
  EXPECT_GT(farthest, 0.02f);
  s.t.StepSeconds(1);
  EXPECT_EQ(s.cameraLocal(), Vector3::zero());
}

TEST(HitFeedback, AKillStopsTheScaledClockForAboutSeventyMillisecondsOfRealTimeThenPutsItBack) {
  // Two enemies, so that one survives and the kill brings the hit stop, not the slow motion of a
  // last kill.
  FeedbackScene s(2);
  s.Kill(0);
  s.t.StepFrames(2);  // the enemy sees its health, then the feedback sees the enemy dead
  EXPECT_FLOAT_EQ(s.scale(), s.feedback.hitStopTimeScale);
  const double gameBefore = s.t.engine().time().time;
  const double realBefore = s.t.engine().time().realtimeSinceStartup;
  while (s.feedback.timeEffectRunning()) s.t.StepFrames(1);
  const double real = s.t.engine().time().realtimeSinceStartup - realBefore;
  // The effect can start and end only on frames, hence a tolerance of one and a half frames, 25
  // ms.
  EXPECT_NEAR(real, s.feedback.hitStopSeconds, 1.5 / 60.0);
  // Game time crawled meanwhile; real time ran on.
  EXPECT_LT(s.t.engine().time().time - gameBefore, real * 0.25);
  EXPECT_FLOAT_EQ(s.scale(), 1);
}

TEST(HitFeedback, TheLastEnemyBringsSlowMotionInsteadAndTheClockReturnsAfterIt) {
  FeedbackScene s(2);
  s.Kill(0);
  s.t.StepSeconds(0.3);
  // The first kill's hit stop has to be over, or the scale read after the second kill could still
  // be its doing.
  ASSERT_FLOAT_EQ(s.scale(), 1);
  s.Kill(1);
  s.t.StepFrames(2);
  EXPECT_FLOAT_EQ(s.scale(), s.feedback.slowMotionTimeScale);
  // The extra 0.05 seconds allow for the effect ending on a frame a little after its nominal
  // length.
  s.t.StepSeconds(s.feedback.slowMotionSeconds + 0.05);
  EXPECT_FLOAT_EQ(s.scale(), 1);
}

TEST(HitFeedback, TheLastKillIsFeltEvenWhenTheLevelIsRemovedAtTheEndOfThatFrame) {
  FeedbackScene s(1);
  s.levelObject.AddComponent<LevelRemover>().watched = s.enemies[0];
  s.Kill(0);
  // One frame only, unlike the other tests: the death, the level's removal and the feedback's
  // answer must all fit in it, as there is no manager left to ask in the next.
  s.t.StepFrames(1);
  ASSERT_EQ(s.t.scene().Find("Level"), nullptr);
  EXPECT_TRUE(s.feedback.timeEffectRunning());
  EXPECT_FLOAT_EQ(s.scale(), s.feedback.slowMotionTimeScale);
}

TEST(HitFeedback, AClockSetByOthersDuringTheEffectIsLeftAsTheySetIt) {
  FeedbackScene s(2);
  s.Kill(0);
  s.t.StepFrames(2);
  ASSERT_TRUE(s.feedback.timeEffectRunning());
  s.t.engine().SetTimeScale(3);  // a debug key, say
  s.t.StepSeconds(0.2);
  EXPECT_FALSE(s.feedback.timeEffectRunning());
  // The effect ends without writing its usual 1, because the scale is no longer the one it had
  // set.
  EXPECT_FLOAT_EQ(s.scale(), 3);
}

TEST(HitFeedback, PausingEndsTheEffectAndRestoresTheClock) {
  FeedbackScene s(2);
  s.Kill(0);
  s.t.StepFrames(2);
  ASSERT_TRUE(s.feedback.timeEffectRunning());
  s.t.engine().SetPaused(true);
  // No frame is stepped after the pause, so the clock must be restored within SetPaused itself.
  EXPECT_FALSE(s.feedback.timeEffectRunning());
  EXPECT_FLOAT_EQ(s.scale(), 1);
}

TEST(HitFeedback, EachEnemyCountsAsOneKillWhateverOrderTheyFallIn) {
  FeedbackScene s(3);
  int shakes = 0;
  NewGame::CameraControl& control = s.control;
  // The later enemy falls first and the middle one stays alive, so neither kill is the last and
  // neither follows the order of creation.
  for (int i : {2, 0}) {
    s.Kill(i);
    s.t.StepFrames(2);
    // There may be no shake yet, so that is checked first. The half second below lets each shake
    // finish, so an active one here belongs to the kill just made.
    if (control.currentShake() && control.currentShake()->active()) ++shakes;
    s.t.StepSeconds(0.5);
  }
  EXPECT_EQ(shakes, 2);
  // Nothing more happens while the last one lives.
  s.t.StepFrames(2);
  EXPECT_FALSE(control.currentShake()->active());
  EXPECT_FLOAT_EQ(s.scale(), 1);
}

}  // namespace
