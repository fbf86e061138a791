#include "engine/anim/Animator.h"

#include "engine/core/FileIO.h"
#include "engine/data/Resources.h"
#include "engine/render/Renderer.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <memory>

using engine::Animator;
using engine::AnimatorClip;
using engine::AnimatorCullingMode;
using engine::Avatar;
using engine::LogLevel;
using engine::Quaternion;
using engine::Vector3;
using testing_support::QuietLog;
using testing_support::TempDir;
using testing_support::TestEngine;

namespace {

// One bone turning about up: 0 degrees at 0 s, 90 at 0.5 s, back to 0 across the loop's seam at 1 s.
std::shared_ptr<AnimatorClip> TurnClip(const std::string& path = "Bone") {
  auto clip = std::make_shared<AnimatorClip>();
  clip->length = 1;
  clip->tracks.push_back({path, {{0, Quaternion::identity()}, {0.5f, Quaternion::AngleAxis(90, Vector3::up())}}});
  return clip;
}

std::shared_ptr<Avatar> AvatarOf(std::vector<std::string> bones) {
  auto avatar = std::make_shared<Avatar>();
  avatar->bones = std::move(bones);
  return avatar;
}

float TurnDegrees(Quaternion q) { return Quaternion::Angle(Quaternion::identity(), q); }

TEST(AnimatorClipTest, ATrackSlerpsBetweenKeysAndBlendsBackAcrossTheLoopSeam) {
  auto clip = TurnClip();
  const engine::BoneTrack& track = clip->tracks[0];
  struct Case {
    float seconds;
    float degrees;
  };
  for (Case c : {Case{0, 0}, Case{0.25f, 45}, Case{0.5f, 90}, Case{0.75f, 45}, Case{0.999f, 0.18f}}) {
    SCOPED_TRACE(c.seconds);
    EXPECT_NEAR(TurnDegrees(track.Sample(c.seconds, clip->length)), c.degrees, 0.05f);
  }
}

// A crowd playing one clip samples each track at the same instants; the answers must be those of
// the keys at hand, whatever was asked before and whatever became of the keys.
TEST(AnimatorClipTest, ASampleIsTheKeysOwnAtThatInstantWhateverWasAskedBefore) {
  auto clip = TurnClip();
  engine::BoneTrack& track = clip->tracks[0];
  const float atQuarter = TurnDegrees(track.Sample(0.25f, 1));
  EXPECT_NEAR(atQuarter, 45, 0.05f);
  EXPECT_NEAR(TurnDegrees(track.Sample(0.25f, 2)), 45, 0.05f) << "another length is another seam";
  EXPECT_NEAR(TurnDegrees(track.Sample(0.75f, 2)), 90 - 90 * 0.25f / 1.5f, 0.05f);

  // Keys replaced by a longer list, and a copy whose keys then change: each answers for its own keys.
  engine::BoneTrack copy = track;
  EXPECT_NEAR(TurnDegrees(track.Sample(0.75f, 1)), 45, 0.05f);
  track.keys.push_back({0.6f, Quaternion::AngleAxis(30, Vector3::up())});
  EXPECT_NEAR(TurnDegrees(track.Sample(0.75f, 1)), 30 - 30 * 0.15f / 0.4f, 0.05f);
  copy.keys = {{0, Quaternion::AngleAxis(10, Vector3::up())}};
  EXPECT_NEAR(TurnDegrees(copy.Sample(0.25f, 1)), 10, 0.05f);
  EXPECT_NEAR(TurnDegrees(track.Sample(0.25f, 1)), atQuarter, 1e-4f);
}

TEST(AnimatorClipTest, LoadingSortsKeysNormalisesRotationsAndDropsEmptyTracks) {
  TempDir dir;
  engine::WriteFileAtomic(dir.path() / "Clips" / "Wave.json", R"({
    "type": "AnimatorClip",
    "tracks": [
      {"path": "Arm", "keys": [{"time": 0.8, "rotation": [0, 0, 0, 2]}, {"time": 0.2, "rotation": [0, 2, 0, 0]}]},
      {"path": "Leg", "keys": []}
    ]})");
  QuietLog log;
  engine::Resources resources(dir.path(), nullptr);
  auto clip = resources.Load<AnimatorClip>("Clips/Wave");
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(clip->tracks.size(), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "AnimatorClip 'Clips/Wave': tracks without keys are left out"));
  const auto& keys = clip->tracks[0].keys;
  EXPECT_FLOAT_EQ(keys[0].time, 0.2f);
  EXPECT_FLOAT_EQ(keys[0].rotation.y, 1);
  EXPECT_FLOAT_EQ(keys[1].rotation.w, 1);
  EXPECT_FLOAT_EQ(clip->length, 0.8f);  // the last key, as no length was given
}

/// A running scene with an animated object "Rig" and its bone "Rig/Bone".
class AnimatorTest : public ::testing::Test {
 protected:
  TestEngine t;
  engine::SceneObject& rig = t.scene().CreateObject("Rig");
  engine::Transform& bone = t.scene().CreateObject("Bone", &rig.transform()).transform();
  Animator& animator = AddAnimator();

  Animator& AddAnimator() {
    auto& a = rig.AddComponent<Animator>();
    a.avatar = AvatarOf({"Bone"});
    a.clip = TurnClip();
    a.cullingMode = AnimatorCullingMode::AlwaysAnimate;
    return a;
  }
};

TEST_F(AnimatorTest, PlaysItsClipOnGameTimeAndLoops) {
  t.StepFrames(15);
  float seconds = animator.playbackTime();
  EXPECT_NEAR(seconds, t.engine().time().time, 1e-4);
  EXPECT_NEAR(TurnDegrees(bone.localRotation()), seconds / 0.5f * 90, 0.5f);

  animator.speed = 2;
  t.StepFrames(60);  // two more loops at twice the pace: the same place in the loop again
  EXPECT_NEAR(animator.playbackTime(), seconds, 1e-3);
}

TEST_F(AnimatorTest, CullingModesDecideWhetherAnUnseenSkeletonKeepsMoving) {
  struct Case {
    AnimatorCullingMode mode;
    bool renderer;
    bool timeRuns;
    bool posed;
  };
  const Case cases[] = {
      {AnimatorCullingMode::AlwaysAnimate, false, true, true},
      {AnimatorCullingMode::CullUpdateTransforms, false, true, false},
      {AnimatorCullingMode::CullCompletely, false, false, false},
      {AnimatorCullingMode::CullUpdateTransforms, true, true, true},
      {AnimatorCullingMode::CullCompletely, true, true, true},
  };
  for (const Case& c : cases) {
    TestEngine engine;
    auto& object = engine.scene().CreateObject("Rig");
    auto& child = engine.scene().CreateObject("Bone", &object.transform());
    if (c.renderer) child.AddComponent<engine::MeshRenderer>();
    auto& a = object.AddComponent<Animator>();
    a.avatar = AvatarOf({"Bone"});
    a.clip = TurnClip();
    a.cullingMode = c.mode;
    engine.StepFrames(10);
    SCOPED_TRACE(static_cast<int>(c.mode) * 10 + c.renderer);
    EXPECT_EQ(a.playbackTime() > 0, c.timeRuns);
    EXPECT_EQ(TurnDegrees(child.transform().localRotation()) > 1, c.posed);
  }
}

TEST_F(AnimatorTest, OnlyBonesTheAvatarListsAndTheSkeletonHasArePosed) {
  QuietLog log;
  animator.avatar = AvatarOf({"Bone", "Tail"});
  animator.clip->tracks.push_back({"Tail", {{0, Quaternion::AngleAxis(10, Vector3::up())}}});
  auto& ear = t.scene().CreateObject("Ear", &rig.transform()).transform();
  animator.clip->tracks.push_back({"Ear", {{0, Quaternion::AngleAxis(10, Vector3::up())}}});
  t.StepFrames(10);
  EXPECT_GT(TurnDegrees(bone.localRotation()), 1);
  EXPECT_EQ(ear.localRotation(), Quaternion::identity());
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Animator] Rig: bone 'Tail' of avatar"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "animates 'Ear', which avatar"));
  EXPECT_EQ(log.Count(LogLevel::Warning), 2);  // once each, not every frame
}

TEST_F(AnimatorTest, SkeletonsPlayingOneClipEachKeepTheirOwnTimeAndATrackAddedLaterIsPosed) {
  QuietLog log;
  // A second skeleton on the same clip and avatar, started a quarter of a loop later.
  auto& other = t.scene().CreateObject("Other");
  auto& otherBone = t.scene().CreateObject("Bone", &other.transform()).transform();
  t.StepFrames(15);
  auto& second = other.AddComponent<Animator>();
  second.avatar = animator.avatar;
  second.clip = animator.clip;
  second.cullingMode = AnimatorCullingMode::AlwaysAnimate;
  t.StepFrames(5);
  EXPECT_NEAR(TurnDegrees(bone.localRotation()), animator.playbackTime() / 0.5f * 90, 0.5f);
  EXPECT_NEAR(TurnDegrees(otherBone.localRotation()), second.playbackTime() / 0.5f * 90, 0.5f);
  EXPECT_GT(animator.playbackTime() - second.playbackTime(), 0.2f);

  // Tracks added to the playing clip move its list: the bindings must follow, not read the old one.
  auto& tail = t.scene().CreateObject("Tail", &rig.transform()).transform();
  animator.avatar->bones.push_back("Tail");
  for (int i = 0; i < 8; ++i) animator.clip->tracks.push_back({"Tail", {{0, Quaternion::AngleAxis(20, Vector3::up())}}});
  t.StepFrames(1);
  EXPECT_NEAR(TurnDegrees(tail.localRotation()), 20, 0.05f);
  EXPECT_NEAR(TurnDegrees(bone.localRotation()), animator.playbackTime() / 0.5f * 90, 0.5f);

  // A destroyed bone is left out from then on; the others keep moving.
  t.scene().Destroy(tail.object());
  const Quaternion before = bone.localRotation();
  t.StepFrames(2);
  EXPECT_NE(bone.localRotation(), before);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Animator] Rig: bone 'Tail' of avatar"));
}

TEST_F(AnimatorTest, WithoutAnAvatarNothingIsPosedAndOneWarningSaysSo) {
  QuietLog log;
  animator.avatar = nullptr;
  t.StepFrames(10);
  EXPECT_EQ(bone.localRotation(), Quaternion::identity());
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "[Animator] Rig: no avatar"));
}

}  // namespace
