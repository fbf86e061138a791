/*
 * Runs a ResourceDisplay in a simulated scene and checks the number it shows, that number's
 * colour, the icons it flies from a world point to its own icon, and the count-up that follows. A
 * test builds a new DisplayScene, sets the number directly or starts PlayIncreaseAnimation as a
 * routine on the display, steps frames of 1/60 s, then reads icons() and currentNumber(). Times
 * are differences on the engine clock, so a timed test must take its start before it starts the
 * routine.
 */
#include "game/ui/ResourceDisplay.h"

#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "tests/game/ui/UiShellScene.h"

#include <gtest/gtest.h>

#include <algorithm>

using engine::Color;
using engine::Vector2;
using engine::Vector3;
using NewGame::ResourceDisplay;
using shell_ui_testing::CanvasScene;

namespace {

const Color kShortage{1, 0, 0, 1};
const Color kNormal{0.2f, 0.9f, 0.3f, 1};

/// A display whose icon sits at pixel (900, 1800) and a main camera that sees the world origin in
/// mid-screen, so icons start at (540, 960).
struct DisplayScene : CanvasScene {
  // Members are built in this order after the CanvasScene base, so the canvas exists before
  // elements are added to it, and the constructor body can wire finished objects together.
  engine::SceneObject& textObject = AddElement("Count", {800, 1800}, {200, 80});
  engine::Text& text = textObject.AddComponent<engine::Text>();
  engine::SceneObject& iconObject = AddElement("Icon", {900, 1800}, {80, 80});
  engine::SceneObject& templateObject = AddElement("IconTemplate", {0, 0}, {60, 60});
  engine::SceneObject& cameraObject = t.scene().CreateObject("Main Camera");
  engine::SceneObject& displayObject = t.scene().CreateObject("Display", &canvas.transform());
  ResourceDisplay& display = displayObject.AddComponent<ResourceDisplay>();

  DisplayScene() {
    text.SetColor(kNormal);
    templateObject.AddComponent<engine::Image>();
    templateObject.SetActive(false);
    cameraObject.AddComponent<engine::Camera>().isMain = true;
    // Ten units back on the z axis with no rotation set, so the world origin lies on the view axis
    // whatever the field of view.
    cameraObject.transform().SetPosition({0, 0, -10});
    display.text = &text;
    display.shortageColor = kShortage;
    display.iconTransform = dynamic_cast<engine::RectTransform*>(&iconObject.transform());
    display.iconPrefab = dynamic_cast<engine::RectTransform*>(&templateObject.transform());
    // A threshold of -1 keeps zero and every positive number in the normal colour.
    display.Initialize(-1);
  }

  // Landed icons stay in the list but inactive, so the list's size tells how many were created and
  // this tells how many are flying.
  int ActiveIcons() const {
    return static_cast<int>(std::count_if(display.icons().begin(), display.icons().end(),
                                          [](const auto& icon) { return icon && icon->activeSelf(); }));
  }
  double now() { return t.engine().time().time; }
};

TEST(ResourceDisplay, ShowsTheShortageColourAtOrBelowTheThreshold) {
  struct Case {
    int threshold, number;
    Color expected;
    const char* text;
  };
  // The cases stand on both sides of the threshold: with 5, the number 5 is already short and 6 is
  // not; with -1, 0 is normal and -3 is short.
  for (Case c : {Case{5, 5, kShortage, "5"}, Case{5, 6, kNormal, "6"}, Case{-1, 0, kNormal, "0"},
                 Case{-1, -3, kShortage, "-3"}}) {
    DisplayScene s;
    s.display.Initialize(c.threshold);
    s.display.UpdateNumber(c.number);
    EXPECT_EQ(s.text.color(), c.expected) << c.threshold << " " << c.number;
    EXPECT_EQ(s.text.text(), c.text);
    EXPECT_EQ(s.display.currentTargetNumber(), c.number);
  }
}

TEST(ResourceDisplay, AScaleAnimationShowsTheNumberAtOnceAndPunchesBackToTheTextsOwnScale) {
  DisplayScene s;
  s.textObject.transform().SetLocalScale({2, 2, 2});
  // Set up again after the scale change, so that the setup sees the text at scale 2 and not at 1.
  s.display.Initialize(-1);
  s.display.UpdateNumberWithScaleAnimation(12);
  EXPECT_EQ(s.text.text(), "12");
  float largest = 0;
  // Fifteen frames are 0.25 s. Within them x must peak above 2.5, a quarter over its own scale of
  // 2, while z stays at 2 in every frame.
  for (int i = 0; i < 15; ++i) {
    s.t.StepFrames(1);
    largest = std::max(largest, s.textObject.transform().localScale().x);
    EXPECT_FLOAT_EQ(s.textObject.transform().localScale().z, 2);
  }
  EXPECT_GT(largest, 2.5f);
  s.t.StepFrames(10);
  // The comparison is exact: by 25 frames the punch must have put back the scale itself, not a
  // value near it.
  EXPECT_EQ(s.textObject.transform().localScale(), (Vector3{2, 2, 2}));
}

TEST(ResourceDisplay, AnIncreaseOfFourFliesFourIconsAboutAFifthOfASecondApartThenCountsUp) {
  DisplayScene s;
  double start = s.now();
  s.display.StartRoutine(s.display.PlayIncreaseAnimation(4, Vector3::zero()));
  // The target jumps to 4 as soon as the routine starts, before a frame has passed; only the
  // displayed number lags behind.
  EXPECT_EQ(s.display.currentTargetNumber(), 4);

  std::vector<double> launches;
  size_t seen = 0;
  double firstRise = -1;
  Vector2 firstStart;
  while (s.now() - start < 2.0) {
    s.t.StepFrames(1);
    // Growth of the list marks a launch only because nothing is reused here: the last icon leaves
    // at about 0.525 s and the first lands at 0.58 s.
    if (s.display.icons().size() > seen) {
      if (seen == 0) firstStart = engine::EnsureRectTransform(*s.display.icons()[0]).anchoredPosition();
      seen = s.display.icons().size();
      launches.push_back(s.now() - start);
    }
    if (firstRise < 0 && s.display.currentNumber() > 0) firstRise = s.now() - start;
  }
  // Interval 0.7 s / 4: launches at the first frame, then at 0.175, 0.35 and 0.525 s (to the next frame).
  ASSERT_EQ(launches.size(), 4u);
  const double expected[] = {1.0 / 60, 0.175, 0.35, 0.525};
  // A launch falls on the first frame at or after its due time. For example 0.175 s is 10.5
  // frames, so it shows at frame 11, 0.183 s. The 1e-6 absorbs rounding of the clock.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_GE(launches[i] + 1e-6, expected[i]) << i;
    EXPECT_LT(launches[i], expected[i] + 1.0 / 60 + 1e-6) << i;
  }
  // Each starts where the camera sees the world origin, relative to the icon, barely moved yet.
  EXPECT_NEAR(firstStart.x, 540 - 900, 2);
  EXPECT_NEAR(firstStart.y, 960 - 1800, 2);
  // The count-up waits for the first flight (0.58 s) and then runs 0.7 s.
  EXPECT_GT(firstRise, 0.58 + 0.06);
  // A linear count from 0 to 4 passes 1 after a quarter of its 0.7 s, so the first rise is due by
  // 0.755 s; 0.1 s is tolerance.
  EXPECT_LT(firstRise, 0.58 + 0.7 * 0.25 + 0.1);
  EXPECT_EQ(s.display.currentNumber(), 4);
  EXPECT_EQ(s.text.text(), "4");
  EXPECT_EQ(s.ActiveIcons(), 0);
  for (const auto& icon : s.display.icons())
    EXPECT_NEAR(engine::EnsureRectTransform(*icon).anchoredPosition().x, 0, 1e-3f);
}

TEST(ResourceDisplay, AnIncreaseOfTwentyLaunchesAtMostOneIconPerFrameAndReusesLandedOnes) {
  DisplayScene s;
  double start = s.now();
  auto handle = s.display.StartRoutine(s.display.PlayIncreaseAnimation(20, Vector3::zero()));
  std::vector<bool> wasActive;
  int launched = 0;
  while (handle.IsRunning()) {
    s.t.StepFrames(1);
    // A launch activates an icon that was new or free at the end of the previous frame.
    int launchedNow = 0;
    const auto& icons = s.display.icons();
    // Counting changes from inactive to active also finds reused icons, which the size of the list
    // would miss.
    for (size_t i = 0; i < icons.size(); ++i)
      if (icons[i]->activeSelf() && (i >= wasActive.size() || !wasActive[i])) ++launchedNow;
    EXPECT_LE(launchedNow, 1);
    launched += launchedNow;
    wasActive.assign(icons.size(), false);
    for (size_t i = 0; i < icons.size(); ++i) wasActive[i] = icons[i]->activeSelf();
    // Ends the test if the routine does not finish, where the loop would otherwise run forever.
    ASSERT_LT(s.now() - start, 5.0);
  }
  EXPECT_EQ(launched, 20);
  // 20 launches 0.05 s apart (one every third frame), then the last flight of 0.4 s.
  EXPECT_NEAR(s.now() - start, 19 * 0.05 + 0.4, 0.05);
  // About eight icons are in the air at once; landed ones are flown again.
  EXPECT_LT(s.display.icons().size(), 12u);
  // A flight of 0.4 s with a launch every 0.05 s needs 8 icons; fewer would mean that one was
  // taken while still in the air.
  EXPECT_GE(s.display.icons().size(), 8u);
  // The count-up starts after the first flight (0.4 s) and runs 1.0 s, past the routine's end.
  EXPECT_LT(s.display.currentNumber(), 20);
  // The routine ends near 1.35 s and the count-up near 1.4 s, so 0.2 s more is enough to see the
  // final number.
  s.t.StepSeconds(0.2);
  EXPECT_EQ(s.display.currentNumber(), 20);
}

TEST(ResourceDisplay, AnIncreaseOfZeroOrADecreaseFliesNothingAndSetsTheNumberAfterSevenTenths) {
  // From 5, the target 5 is an increase of zero and 2 is a decrease.
  for (int after : {5, 2}) {
    DisplayScene s;
    s.display.UpdateNumber(5);
    double start = s.now();
    auto handle = s.display.StartRoutine(s.display.PlayIncreaseAnimation(after, Vector3::zero()));
    // Stops just short of 0.7 s to show that the old number stands until then.
    s.t.StepSeconds(0.65);
    EXPECT_EQ(s.display.currentNumber(), 5) << after;
    EXPECT_TRUE(handle.IsRunning());
    while (handle.IsRunning()) s.t.StepFrames(1);
    EXPECT_NEAR(s.now() - start, 0.7, 1.0 / 60 + 1e-6) << after;
    EXPECT_EQ(s.display.currentNumber(), after);
    EXPECT_TRUE(s.display.icons().empty());
  }
}

TEST(ResourceDisplay, ASecondIncreaseDuringACountUpReplacesItFromTheNumberReached) {
  DisplayScene s;
  s.display.StartRoutine(s.display.PlayIncreaseAnimation(10, Vector3::zero()));
  s.t.StepSeconds(0.9);  // the count-up began at 0.4 s and is halfway
  int reached = s.display.currentNumber();
  ASSERT_GT(reached, 0);
  ASSERT_LT(reached, 10);
  // The argument is the number to reach, not the amount to add: 10 followed by 15 gives a target
  // of 15.
  s.display.StartRoutine(s.display.PlayIncreaseAnimation(15, Vector3::zero()));
  EXPECT_EQ(s.display.currentTargetNumber(), 15);
  int previous = reached;
  // Three seconds cover the rest of both routines. Two count-ups running at once would make the
  // number fall back in some frame.
  for (int i = 0; i < 180; ++i) {
    s.t.StepFrames(1);
    EXPECT_GE(s.display.currentNumber(), previous);  // never counts down, never restarts from 0
    previous = s.display.currentNumber();
  }
  EXPECT_EQ(s.display.currentNumber(), 15);
  EXPECT_FALSE(s.display.countingUp());
}

TEST(ResourceDisplay, AnIncreaseWithoutAMainCameraRaisesTheNullReferenceError) {
  testing_support::QuietLog log;
  DisplayScene s;
  // An inactive object's camera does not count as the main camera, so the routine finds none. The
  // error ends up in the log and does not leave StepFrames.
  s.cameraObject.SetActive(false);
  s.display.StartRoutine(s.display.PlayIncreaseAnimation(3, Vector3::zero()));
  s.t.StepFrames(2);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "NullReferenceError"));
}

}  // namespace
