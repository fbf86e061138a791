/*
 * Plays the tutorial hand's tap, single tap and drag in a simulated scene and samples its picture,
 * position and visibility at chosen moments. The play calls share one hand and one current tween,
 * so starting a new one has to end the one before. Timed tests call MarkStart just before the play
 * call and then StepTo with growing times, all counted from that mark.
 */
#include "game/ui/TutorialHand.h"

#include "tests/game/ui/UiShellScene.h"

#include <gtest/gtest.h>

using engine::Vector2;
using engine::Vector3;
using NewGame::TutorialHand;
using shell_ui_testing::CanvasScene;
using shell_ui_testing::MakeSprite;

namespace {

struct HandScene : CanvasScene {
  engine::SceneObject& handObject = AddElement("Hand", {0, 0}, {10, 10});
  engine::Image& image = handObject.AddComponent<engine::Image>();
  TutorialHand& hand = handObject.AddComponent<TutorialHand>();
  // The cast holds because AddElement has already given the object a RectTransform.
  engine::RectTransform& rect = *dynamic_cast<engine::RectTransform*>(&handObject.transform());

  HandScene() {
    hand.image = &image;
    hand.tapSprite1 = MakeSprite("HandUp", 120, 140);
    hand.tapSprite2 = MakeSprite("HandDown", 110, 130);
    hand.dragSprite = MakeSprite("HandDrag", 90, 100);
    // Hidden at first, so a visible hand later proves that the play call showed it.
    handObject.SetActive(false);
  }

  void StepTo(double seconds) {
    // Frames of 1/60 s: the last frame at or before the moment asked for.
    while (t.engine().time().time + 1.0 / 60 <= start + seconds + 1e-4) t.StepFrames(1);
  }
  void MarkStart() { start = t.engine().time().time; }
  double start = 0;
};

TEST(TutorialHand, PlayTapShowsTheHandAtThePointAndSwapsPicturesEveryHalfSecondForever) {
  HandScene s;
  s.MarkStart();
  auto tween = s.hand.PlayTap({300, 400});
  EXPECT_TRUE(s.handObject.activeSelf());
  // The pivot is the point of the picture that lies on the target; a tap and a drag use different
  // ones.
  EXPECT_EQ(s.rect.pivot(), (Vector2{0.1f, 0.5f}));
  EXPECT_EQ(s.handObject.transform().position(), (Vector3{300, 400, 0}));
  EXPECT_EQ(s.image.sprite(), s.hand.tapSprite1);
  EXPECT_EQ(s.rect.sizeDelta(), (Vector2{120, 140}));

  // Samples lie in the middle of a half second, where a frame of delay cannot change the answer.
  // At 3.75 s seven swaps have passed, an odd number, so the second picture shows.
  s.StepTo(0.25);
  EXPECT_EQ(s.image.sprite(), s.hand.tapSprite1);
  s.StepTo(0.75);
  EXPECT_EQ(s.image.sprite(), s.hand.tapSprite2);
  s.StepTo(1.25);
  EXPECT_EQ(s.image.sprite(), s.hand.tapSprite1);
  s.StepTo(3.75);
  EXPECT_EQ(s.image.sprite(), s.hand.tapSprite2);
  EXPECT_TRUE(tween->active());
}

TEST(TutorialHand, PlayTapTwiceRunsOnlyTheSecondLoop) {
  HandScene s;
  auto first = s.hand.PlayTap({100, 100});
  s.t.StepFrames(39);  // 0.65 s: the first loop shows the pressed picture
  auto second = s.hand.PlayTap({500, 500});
  EXPECT_FALSE(first->active());
  EXPECT_TRUE(second->active());
  EXPECT_EQ(s.hand.currentTween(), second);
  // The first loop would be at 0.85 s by now and still show the pressed picture, so the lifted one
  // proves that it no longer writes to the image.
  s.t.StepFrames(12);  // 0.2 s into the second loop: its lifted picture, whatever the first would show
  EXPECT_EQ(s.image.sprite(), s.hand.tapSprite1);
  EXPECT_EQ(s.handObject.transform().position(), (Vector3{500, 500, 0}));
}

TEST(TutorialHand, PlayTapOncePressesAtATenthOfASecondRunsTheCallbackOnceAndHidesAtFourTenths) {
  HandScene s;
  int calls = 0;
  bool pressedWhenCalled = false;
  s.MarkStart();
  s.hand.PlayTapOnce({200, 300}, [&] {
    ++calls;
    // The picture is read inside the callback to show that the press is already visible when the
    // callback runs.
    pressedWhenCalled = s.image.sprite() == s.hand.tapSprite2;
  });
  s.StepTo(0.09);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(s.image.sprite(), s.hand.tapSprite1);
  s.StepTo(0.12);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(pressedWhenCalled);
  s.StepTo(0.39);
  EXPECT_TRUE(s.handObject.activeSelf());
  s.StepTo(0.42);
  EXPECT_FALSE(s.handObject.activeSelf());
  // A finished single tap also lets go of its tween, leaving nothing for a later call to stop.
  EXPECT_EQ(s.hand.currentTween(), nullptr);
  s.StepTo(2);
  EXPECT_EQ(calls, 1);
}

TEST(TutorialHand, PlayTapOnceWithoutAPointTapsWhereThePointerWasLastSeen) {
  HandScene s;
  s.Push(engine::PointerEvent::Phase::Down, {640, 480});
  // A frame must pass for the input to take in the queued pointer event before the hand asks for
  // the position.
  s.t.StepFrames(1);
  s.hand.PlayTapOnce(nullptr);
  EXPECT_EQ(s.handObject.transform().position(), (Vector3{640, 480, 0}));
  // 30 frames are 0.5 s, beyond the 0.4 s of a tap; an empty callback does not keep the hand from
  // hiding.
  s.t.StepFrames(30);
  EXPECT_FALSE(s.handObject.activeSelf());
}

TEST(TutorialHand, PlayDragAfterPlayTapEndsTheTapAndDragsFromStartToEndForever) {
  HandScene s;
  auto tap = s.hand.PlayTap({100, 100});
  s.MarkStart();
  auto drag = s.hand.PlayDrag({100, 200}, {500, 600});
  EXPECT_FALSE(tap->active());
  EXPECT_EQ(s.rect.pivot(), (Vector2{0.45f, 0.9f}));
  EXPECT_EQ(s.image.sprite(), s.hand.dragSprite);
  EXPECT_EQ(s.rect.sizeDelta(), (Vector2{90, 100}));
  EXPECT_EQ(s.handObject.transform().position(), (Vector3{100, 200, 0}));

  // One pass lasts 1.8 s. At a quarter of it the easing gives 2 x 0.25 x 0.25 = 0.125, so x is 100
  // + 400 x 0.125 = 150.
  s.StepTo(0.45);  // a quarter of the way in time: in-out-quad has covered an eighth
  EXPECT_NEAR(s.handObject.transform().position().x, 150, 2.0f);
  s.StepTo(0.9);
  EXPECT_NEAR(s.handObject.transform().position().x, 300, 2.0f);
  s.StepTo(1.8 + 0.45);  // the second pass starts again from the start point
  EXPECT_NEAR(s.handObject.transform().position().x, 150, 2.0f);
  EXPECT_NEAR(s.handObject.transform().position().y, 250, 2.0f);
  EXPECT_EQ(s.image.sprite(), s.hand.dragSprite);
  EXPECT_TRUE(drag->active());
}

TEST(TutorialHand, StopWithNothingRunningOnlyHidesAndTheSpriteSwapsChangeNothingElse) {
  HandScene s;
  s.hand.MoveTo({700, 800});
  s.handObject.SetActive(true);
  s.hand.ChangeTapSprite2();
  EXPECT_EQ(s.image.sprite(), s.hand.tapSprite2);
  // Swapping the picture alone keeps the old size, unlike PlayTap, which takes the size of the
  // sprite.
  EXPECT_EQ(s.rect.sizeDelta(), (Vector2{10, 10}));
  s.hand.ChangeTapSprite1();
  EXPECT_EQ(s.image.sprite(), s.hand.tapSprite1);
  EXPECT_EQ(s.handObject.transform().position(), (Vector3{700, 800, 0}));
  EXPECT_TRUE(s.handObject.activeSelf());

  s.hand.Stop();
  EXPECT_FALSE(s.handObject.activeSelf());
  EXPECT_EQ(s.hand.currentTween(), nullptr);
  EXPECT_EQ(s.handObject.transform().position(), (Vector3{700, 800, 0}));
}

}  // namespace
