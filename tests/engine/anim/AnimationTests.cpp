/*
 * Checks clip playback on a small overlay whose curves drive the animated object itself and two
 * named children. The playback tests call Play and, where time matters, step frames of a fixed
 * length, then compare the blended values with ones worked out by hand. The last test needs no
 * scene: it loads a faulty clip directly and looks at what remains.
 */
#include "engine/anim/Animation.h"

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using engine::Animation;
using engine::AnimationClip;
using engine::AnimationCurve;
using testing_support::TestEngine;

namespace {

std::shared_ptr<AnimationClip> PopClip() {
  auto clip = std::make_shared<AnimationClip>();
  clip->clipName = "Pop";
  // The empty path means the object holding the Animation; the other curves name a child.
  AnimationCurve scale{"", AnimationCurve::Property::Scale, {{0, {0, 0, 1}}, {0.5f, {1, 1, 1}}}};
  AnimationCurve colour{"Label", AnimationCurve::Property::Color, {{0, {1, 1, 1, 0}}, {0.5f, {1, 1, 1, 1}}}};
  AnimationCurve slide{"Label", AnimationCurve::Property::AnchoredPosition, {{0, {0, -100}}, {0.5f, {0, 0}}}};
  AnimationCurve show{"Star", AnimationCurve::Property::Active, {{0, {0}}, {0.25f, {1}}}};
  clip->curves = {scale, colour, slide, show};
  // Must come after the curves are set, as the clip's length is taken from their keys: 0.5 s here.
  clip->OnLoaded();
  return clip;
}

// Members initialise in declaration order: the engine must exist before its objects, and each
// object before its components.
struct Overlay {
  TestEngine t;
  engine::SceneObject& root = t.scene().CreateObject("Overlay");
  engine::SceneObject& label = t.scene().CreateObject("Label", &root.transform());
  engine::SceneObject& star = t.scene().CreateObject("Star", &root.transform());
  engine::RectTransform& labelRect = label.AddComponent<engine::RectTransform>();
  engine::Image& image = label.AddComponent<engine::Image>();
  Animation& animation = root.AddComponent<Animation>();

  Overlay() {
    animation.clips = {PopClip()};
    star.SetActive(false);
  }
};

TEST(Animation, PlayingAClipBlendsItsKeysOnGameTimeAndEndsAtItsLength) {
  Overlay o;
  EXPECT_FALSE(o.animation.isPlaying());
  ASSERT_TRUE(o.animation.Play("Pop"));
  // No frame has run yet, so Play itself must have applied the pose at 0 s.
  EXPECT_FLOAT_EQ(o.root.transform().localScale().x, 0);
  EXPECT_FALSE(o.star.activeSelf());

  o.t.clock().SetFrameSeconds(0.125);
  o.t.StepFrames(2);  // 0.25 s
  // 0.25 s is halfway to the keys at 0.5 s: scale and alpha reach 0.5, and y goes from -100 to
  // -50.
  EXPECT_NEAR(o.root.transform().localScale().x, 0.5f, 1e-5f);
  EXPECT_NEAR(o.image.color().a, 0.5f, 1e-5f);
  EXPECT_NEAR(o.labelRect.anchoredPosition().y, -50, 1e-3f);
  EXPECT_TRUE(o.star.activeSelf());

  // Five frames make 0.625 s, past the clip's end, so the last keys' values must hold.
  o.t.StepFrames(3);
  EXPECT_FLOAT_EQ(o.root.transform().localScale().x, 1);
  EXPECT_FALSE(o.animation.isPlaying());
}

TEST(Animation, PlayWithoutANamePlaysTheDefaultClipAndAnUnknownNameWarns) {
  testing_support::QuietLog log;
  Overlay o;
  EXPECT_TRUE(o.animation.Play());
  EXPECT_EQ(o.animation.playingClip()->clipName, "Pop");
  EXPECT_FALSE(o.animation.Play("Missing"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "there is no clip named 'Missing'"));
  // A default that names no clip makes Play fail, even though "Pop" is still in the list.
  o.animation.defaultClip = "Missing";
  EXPECT_FALSE(o.animation.Play());
}

TEST(Animation, AClipFileLeavesOutKeysWithTooFewValues) {
  testing_support::QuietLog log;
  auto clip = std::make_shared<AnimationClip>();
  clip->SetPath("Clips/Broken");
  // A colour needs four values, so the key at 0 s is dropped and the one at 0.4 s sets the length.
  clip->curves = {{"", AnimationCurve::Property::Color, {{0, {1, 1}}, {0.4f, {1, 1, 1, 1}}}}};
  clip->OnLoaded();
  ASSERT_EQ(clip->curves[0].keys.size(), 1u);
  EXPECT_FLOAT_EQ(clip->length, 0.4f);
  EXPECT_EQ(clip->clipName, "Broken");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "AnimationClip 'Clips/Broken'"));
}

}  // namespace
