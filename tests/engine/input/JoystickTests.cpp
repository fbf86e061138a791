/*
 * Drives the stick through SetValues, through pointer events and through held keys, then reads
 * back its values. Pointer and key input is pushed into the test engine and takes effect as frames
 * are stepped, so the tests push, step and then read. Two helper structs build the canvas, stick
 * and knob for the pointer tests: one with a fixed stick, one whose ring moves to the point
 * pressed. They keep plain pointers into the engine's scene, so the engine must be created first
 * and outlive them.
 */
#include "engine/input/Joystick.h"

#include "engine/app/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using engine::Joystick;
using engine::PointerEvent;
using engine::Vector2;
using testing_support::TestEngine;

namespace {

struct ValueCase {
  const char* name;
  float deadZone;
  bool snapHorizontal, snapVertical;
  Vector2 pushed;
  Vector2 expected;
  // Found by GoogleTest through the argument type, so a failure shows the case's name instead of
  // the raw bytes of the struct.
  friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
};

class JoystickValues : public ::testing::TestWithParam<ValueCase> {};

// Checks the two axes and the combined direction, as all three must agree on the processed value.
TEST_P(JoystickValues, ReportsTheStickAfterClampDeadZoneAndSnapping) {
  const ValueCase c = GetParam();
  TestEngine t;
  auto& stick = t.scene().CreateObject("Stick").AddComponent<Joystick>();
  stick.deadZone = c.deadZone;
  stick.snapHorizontal = c.snapHorizontal;
  stick.snapVertical = c.snapVertical;
  stick.SetValues(c.pushed.x, c.pushed.y);
  EXPECT_FLOAT_EQ(stick.Horizontal(), c.expected.x);
  EXPECT_FLOAT_EQ(stick.Vertical(), c.expected.y);
  EXPECT_EQ(stick.Direction(), c.expected);
}

// (3, 4) has length 5 and is scaled back to (0.6, 0.8). With a dead zone of 0.2, (0.1, 0.1) has
// length 0.14 and reads as zero, while 0.3 stays 0.3 and is not stretched to start from zero at
// the edge. Snapping turns 0.4 into 0 and 0.6 into 1 and keeps the sign. The snapped diagonal (-1,
// 1) is longer than 1, so the clamp must not be applied after snapping.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoystickValues,
    ::testing::Values(ValueCase{"PassesValuesThrough", 0, false, false, {0.3f, -0.4f}, {0.3f, -0.4f}},
                      ValueCase{"ClampsToTheRing", 0, false, false, {3, 4}, {0.6f, 0.8f}},
                      ValueCase{"KeepsShortSticksWithoutDeadZone", 0, false, false, {0.0999f, 0}, {0.0999f, 0}},
                      ValueCase{"ReadsReleasedInsideTheDeadZone", 0.2f, false, false, {0.1f, 0.1f}, {0, 0}},
                      ValueCase{"DoesNotRescaleBeyondTheDeadZone", 0.2f, false, false, {0.3f, 0}, {0.3f, 0}},
                      ValueCase{"SnapsASmallHorizontalToZero", 0, true, false, {0.4f, 0.9f}, {0, 0.9f}},
                      ValueCase{"SnapsALargeHorizontalToOne", 0, true, false, {0.6f, -0.3f}, {1, -0.3f}},
                      ValueCase{"SnapsADiagonalOnBothAxes", 0, true, true, {-0.7f, 0.7f}, {-1, 1}},
                      ValueCase{"SnapsVerticalOnly", 0, false, true, {0.6f, -0.3f}, {0.6f, 0}}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST(Joystick, ValuesThatAreNotNumbersCentreTheStick) {
  TestEngine t;
  auto& stick = t.scene().CreateObject("Stick").AddComponent<Joystick>();
  // Moves the stick off centre first, so that the zero below must come from the call with the NaN.
  // The valid 0.5 beside it has to be dropped as well.
  stick.SetValues(0.5f, 0.5f);
  stick.SetValues(std::nanf(""), 0.5f);
  EXPECT_EQ(stick.Direction(), Vector2::zero());
}

/// A 200 x 200 stick centred at screen pixel (300, 400) on a screen-space canvas.
struct StickOnCanvas {
  explicit StickOnCanvas(TestEngine& t) {
    auto& canvasObject = t.scene().CreateObject("Canvas");
    canvasObject.AddComponent<engine::RectTransform>();
    canvasObject.AddComponent<engine::Canvas>();
    canvasObject.AddComponent<engine::GraphicRaycaster>();
    auto& stickObject = t.scene().CreateObject("Stick", &canvasObject.transform());
    auto& rect = stickObject.AddComponent<engine::RectTransform>();
    rect.SetSizeDelta({200, 200});
    rect.SetPosition({300, 400, 0});
    stickObject.AddComponent<engine::Image>();
    stick = &stickObject.AddComponent<Joystick>();
    auto& knobObject = t.scene().CreateObject("Knob", &rect);
    knob = &knobObject.AddComponent<engine::RectTransform>();
    knob->SetSizeDelta({50, 50});
    // The stick moves this rectangle, and the tests read its position to see where the knob is
    // drawn.
    stick->handle = knob;
    // Runs one frame with everything in place before a test pushes any input.
    t.StepFrames(1);
  }
  Joystick* stick = nullptr;
  engine::RectTransform* knob = nullptr;
};

TEST(Joystick, FollowsAPointerPressedOnItAndCentresOnRelease) {
  TestEngine t;
  StickOnCanvas ui(t);
  auto& input = t.engine().input();

  // 50 pixels right of the centre, on a stick of radius 100, reads as 0.5 and moves the knob by
  // the same 50 pixels.
  input.PushPointer({0, PointerEvent::Phase::Down, {350, 400}});
  t.StepFrames(1);
  EXPECT_FLOAT_EQ(ui.stick->Horizontal(), 0.5f);
  EXPECT_FLOAT_EQ(ui.stick->Vertical(), 0);
  EXPECT_EQ(ui.knob->anchoredPosition(), (Vector2{50, 0}));

  // Dragged far outside the ring: the stick stays on the ring in that direction.
  input.PushPointer({0, PointerEvent::Phase::Move, {300, 700}});
  t.StepFrames(1);
  EXPECT_FLOAT_EQ(ui.stick->Horizontal(), 0);
  EXPECT_FLOAT_EQ(ui.stick->Vertical(), 1);

  input.PushPointer({0, PointerEvent::Phase::Up, {300, 700}});
  t.StepFrames(1);
  EXPECT_EQ(ui.stick->Direction(), Vector2::zero());
  EXPECT_EQ(ui.knob->anchoredPosition(), Vector2::zero());
}

TEST(Joystick, IgnoresPointersPressedOutsideItsRing) {
  TestEngine t;
  StickOnCanvas ui(t);
  // The press misses the stick, then the same pointer slides onto it. If the move alone could
  // catch the stick, (300, 450) would read as 0.5 upwards.
  t.engine().input().PushPointer({0, PointerEvent::Phase::Down, {800, 1500}});
  t.engine().input().PushPointer({0, PointerEvent::Phase::Move, {300, 450}});
  t.StepFrames(1);
  EXPECT_EQ(ui.stick->Direction(), Vector2::zero());
}

/// A floating stick on a full 1080 x 1920 screen that takes presses in its lower 60 %: ring of
/// radius 150 with a knob.
struct FloatingStick {
  explicit FloatingStick(TestEngine& t) {
    auto& canvasObject = t.scene().CreateObject("Canvas");
    canvasObject.AddComponent<engine::RectTransform>();
    canvasObject.AddComponent<engine::Canvas>();
    canvasObject.AddComponent<engine::GraphicRaycaster>();
    auto& area = t.scene().CreateObject("Stick", &canvasObject.transform());
    auto& rect = area.AddComponent<engine::RectTransform>();
    // Anchors at opposite corners with no extra size make the area cover its parent, so a press
    // can land anywhere on the screen.
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetSizeDelta({0, 0});
    rect.SetAnchoredPosition({0, 0});
    // Fully transparent: the area is there to receive presses, not to be seen.
    area.AddComponent<engine::Image>().SetColor({1, 1, 1, 0});
    stick = &area.AddComponent<Joystick>();
    stick->floating = true;
    // Presses count up to 0.6 of 1920, which is 1152 pixels from the bottom.
    stick->pressAreaTop = 0.6f;
    // Half the ring's size of 300 set below, so the knob at full deflection is centred on the
    // ring's edge.
    stick->floatingRadius = 150;
    auto& ringObject = t.scene().CreateObject("Ring", &rect);
    ring = &ringObject.AddComponent<engine::RectTransform>();
    ring->SetSizeDelta({300, 300});
    ringImage = &ringObject.AddComponent<engine::Image>();
    // This alpha is the one the ring must come back to when it is shown.
    ringImage->SetColor({1, 1, 1, 0.4f});
    // The ring lies over the press area and is not meant to be a target for pointers itself.
    ringImage->raycastTarget = false;
    // A child of the ring, so it travels along when the ring moves to the thumb.
    auto& knobObject = t.scene().CreateObject("Knob", ring);
    knob = &knobObject.AddComponent<engine::RectTransform>();
    knob->SetSizeDelta({100, 100});
    stick->ring = ring;
    stick->handle = knob;
    t.StepFrames(1);
  }
  Joystick* stick = nullptr;
  engine::RectTransform* ring = nullptr;
  engine::RectTransform* knob = nullptr;
  engine::Image* ringImage = nullptr;
};

struct PressCase {
  const char* name;
  Vector2 press;  // screen pixels
  Vector2 drag;   // pixels from the press
  // The drag divided by the radius of 150, shortened to length 1 where it is longer.
  Vector2 expected;
  friend void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }
};

class FloatingPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(FloatingPress, APressAnywhereInTheLowerScreenReadsTheDragFromThePressPoint) {
  const PressCase c = GetParam();
  TestEngine t;
  FloatingStick ui(t);
  auto& input = t.engine().input();
  input.PushPointer({0, PointerEvent::Phase::Down, c.press});
  t.StepFrames(1);
  // The ring sits under the thumb, the stick centred.
  EXPECT_NEAR(ui.ring->position().x, c.press.x, 1e-3f);
  EXPECT_NEAR(ui.ring->position().y, c.press.y, 1e-3f);
  EXPECT_EQ(ui.stick->Direction(), Vector2::zero());
  // The pointer position is absolute, so the drag is added to the press point.
  input.PushPointer({0, PointerEvent::Phase::Move, c.press + c.drag});
  t.StepFrames(1);
  EXPECT_NEAR(ui.stick->Horizontal(), c.expected.x, 1e-5f);
  EXPECT_NEAR(ui.stick->Vertical(), c.expected.y, 1e-5f);
  // The knob has to sit where the value says, even when the thumb is farther out: the 500 pixel
  // drag leaves it 150 pixels from the press.
  EXPECT_NEAR(ui.knob->position().x, c.press.x + c.expected.x * 150, 1e-3f);
  EXPECT_NEAR(ui.knob->position().y, c.press.y + c.expected.y * 150, 1e-3f);
}

// 75 / 150 gives 0.5 and -30 / 150 gives -0.2, while (-300, -400) is 500 long and becomes (-0.6,
// -0.8). The presses lie at the edges: the very corner, the last column of 1080, and 1151, just
// under the area's top at 1152. The ring is centred on the press even where part of it leaves the
// screen.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloatingPress,
    ::testing::Values(PressCase{"BottomLeftCornerDragRight", {0, 0}, {75, 0}, {0.5f, 0}},
                      PressCase{"NearTheRightEdgeDragUp", {1079, 300}, {0, 150}, {0, 1}},
                      PressCase{"CentreDragDownLeftBeyondTheRing", {540, 600}, {-300, -400}, {-0.6f, -0.8f}},
                      PressCase{"JustUnderTheTopOfTheAreaDragDown", {200, 1151}, {0, -30}, {0, -0.2f}}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

TEST(Joystick, AFloatingStickIgnoresPressesAboveItsAreaAndFadesItsRingAfterARelease) {
  TestEngine t;
  FloatingStick ui(t);
  auto& input = t.engine().input();
  EXPECT_FLOAT_EQ(ui.ringImage->color().a, 0) << "hidden until pressed";
  // 1500 is above the area's top at 1152. Had the press been taken, the move of 160 pixels would
  // read as fully right.
  input.PushPointer({0, PointerEvent::Phase::Down, {540, 1500}});
  input.PushPointer({0, PointerEvent::Phase::Move, {700, 1500}});
  t.StepFrames(1);
  EXPECT_EQ(ui.stick->Direction(), Vector2::zero());
  // No frame is stepped here, so this release is handled together with the next pointer's press.
  input.PushPointer({0, PointerEvent::Phase::Up, {700, 1500}});

  input.PushPointer({1, PointerEvent::Phase::Down, {540, 500}});
  t.StepFrames(1);
  EXPECT_FLOAT_EQ(ui.ringImage->color().a, 0.4f) << "shown at the scene's own alpha";
  input.PushPointer({1, PointerEvent::Phase::Up, {540, 500}});
  t.StepFrames(1);
  // One frame after the release the ring is still partly visible, so it fades instead of vanishing
  // at once.
  EXPECT_GT(ui.ringImage->color().a, 0);
  t.StepSeconds(0.3);
  EXPECT_FLOAT_EQ(ui.ringImage->color().a, 0);
}

TEST(Joystick, HeldKeysSteerThroughTheSameValuesAndReleaseCentresIt) {
  TestEngine t;
  auto& stick = t.scene().CreateObject("Stick").AddComponent<Joystick>();
  stick.keyboard = true;
  auto& input = t.engine().input();
  // Up and right together point to (1, 1), which the clamp shortens to 0.7071 on each axis, so
  // diagonals are no faster than straight lines.
  input.PressKey(engine::Key::W);
  input.PressKey(engine::Key::D);
  t.StepFrames(1);
  EXPECT_NEAR(stick.Horizontal(), std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(stick.Vertical(), std::sqrt(0.5f), 1e-5f);
  // W is still held, so the remaining axis goes back to its full 1.
  input.ReleaseKey(engine::Key::D);
  t.StepFrames(1);
  EXPECT_EQ(stick.Direction(), (Vector2{0, 1}));
  input.ReleaseKey(engine::Key::W);
  t.StepFrames(1);
  EXPECT_EQ(stick.Direction(), Vector2::zero());
  // Keys alone never centre a stick that a bot or test set.
  stick.SetValues(-1, 0);
  t.StepFrames(1);
  EXPECT_EQ(stick.Direction(), (Vector2{-1, 0}));
#if NEWGAME_DEVELOPMENT
  // The development keys own the arrows.
  stick.SetValues(0, 0);
  // The stick was just set to zero, so any steering by this key would show up as a value other
  // than zero.
  input.PressKey(engine::Key::UpArrow);
  t.StepFrames(1);
  EXPECT_EQ(stick.Direction(), Vector2::zero());
#endif
}

}  // namespace

