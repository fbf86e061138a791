/*
 * Sends pointer events at a full-screen area and checks what UserInput passes on to its receiver,
 * in what order and at which position. An event goes from Push through the next stepped frame and
 * the area's graphic to UserInput, which calls the receiver given to Initialize. Without a live
 * receiver, the event ends as an exception in the engine's log. The area's graphic draws nothing
 * yet has to be hit by the pointer.
 */
#include "game/ui/UserInput.h"

#include "game/ui/NonDrawingGraphic.h"
#include "game/ui/UserInputReceiver.h"
#include "engine/data/TypeRegistry.h"
#include "tests/game/ui/UiShellScene.h"

#include <gtest/gtest.h>

#include <vector>

using engine::PointerEvent;
using engine::Vector3;
using NewGame::NonDrawingGraphic;
using NewGame::UserInput;
using shell_ui_testing::CanvasScene;

namespace {

/// The receiver is a component, as the game manager is, so that it can be destroyed.
class Received : public engine::Component, public UserInput::IReceiver {
  NG_OBJECT(Received, engine::Component)
  std::vector<std::pair<std::string, Vector3>> calls;
  // The three calls share one list, so a test can compare their order as well as their positions.
  void OnPointerDown(Vector3 p) override { calls.emplace_back("down", p); }
  void OnPointerUp(Vector3 p) override { calls.emplace_back("up", p); }
  void OnDrag(Vector3 p) override { calls.emplace_back("drag", p); }
};

/// The relay on an invisible area stretched over the whole screen.
struct RelayScene : CanvasScene {
  // Centred on (540, 960) with the size of the screen, so it covers x from 0 to 1080 and y from 0
  // to 1920.
  engine::SceneObject& area = AddElement("InputArea", {540, 960}, {1080, 1920});
  NonDrawingGraphic& graphic = area.AddComponent<NonDrawingGraphic>();
  UserInput& input = area.AddComponent<UserInput>();
  // The receiver lives on an object of its own, so destroying it leaves the area and its relay in
  // place.
  Received& receiver = t.scene().CreateObject("Receiver").AddComponent<Received>();
};

TEST(UserInput, ATapReachesTheReceiverAsPixelsWithZeroDepthOnDownAndUp) {
  RelayScene s;
  s.input.Initialize(&s.receiver);
  s.Push(PointerEvent::Phase::Down, {100, 200});
  // Down and up fall in the same frame, and both must still arrive, in that order.
  s.Push(PointerEvent::Phase::Up, {100, 200});
  s.t.StepFrames(1);
  using Call = std::pair<std::string, Vector3>;
  EXPECT_EQ(s.receiver.calls, (std::vector<Call>{{"down", {100, 200, 0}}, {"up", {100, 200, 0}}}));
}

TEST(UserInput, EachDragEventDeliversOneDragWithTheCurrentPosition) {
  RelayScene s;
  s.input.Initialize(&s.receiver);
  s.Push(PointerEvent::Phase::Down, {10, 10});
  s.Push(PointerEvent::Phase::Move, {15, 20});
  s.t.StepFrames(1);
  // Two moves in one frame must give two drags; merging them into the latest position would lose
  // (30, 40).
  s.Push(PointerEvent::Phase::Move, {30, 40});
  s.Push(PointerEvent::Phase::Move, {31, 42});
  s.t.StepFrames(1);
  using Call = std::pair<std::string, Vector3>;
  EXPECT_EQ(s.receiver.calls,
            (std::vector<Call>{{"down", {10, 10, 0}}, {"drag", {15, 20, 0}}, {"drag", {30, 40, 0}}, {"drag", {31, 42, 0}}}));
}

TEST(UserInput, AnEventBeforeAReceiverIsSetRaisesTheNullReferenceError) {
  testing_support::QuietLog log;
  RelayScene s;
  s.Push(PointerEvent::Phase::Down, {100, 200});
  s.t.StepFrames(1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "NullReferenceError"));
}

TEST(UserInput, AnEventAfterTheReceiverIsDestroyedRaisesTheNullReferenceError) {
  // Either way the receiver can go: its object, or the component alone.
  for (bool wholeObject : {true, false}) {
    // A new log for each round, declared before the scene so that it is in place while the scene
    // is built and outlives it.
    testing_support::QuietLog log;
    RelayScene s;
    s.input.Initialize(&s.receiver);
    s.Push(PointerEvent::Phase::Down, {100, 200});
    // The press is delivered while the receiver still exists, so the later move and release belong
    // to a gesture already under way.
    s.t.StepFrames(1);
    ASSERT_EQ(s.receiver.calls.size(), 1u);
    if (wholeObject) {
      s.t.scene().Destroy(s.receiver.object());
    } else {
      s.t.scene().Destroy(s.receiver);
    }
    // Lets the destruction take effect. From here on the test touches only the relay and the log,
    // not s.receiver.
    s.t.StepFrames(1);

    s.Push(PointerEvent::Phase::Move, {110, 210});
    s.Push(PointerEvent::Phase::Up, {110, 210});
    s.t.StepFrames(1);
    // One exception for each event: the failed move does not keep the release from being
    // delivered.
    EXPECT_EQ(log.Count(engine::LogLevel::Exception), 2) << (wholeObject ? "object" : "component");
    EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "NullReferenceError"));
  }
}

TEST(UserInput, AReceiverThatIsNotAnEngineObjectIsRefusedWithAnError) {
  // Implements the interface without being a component, so the engine cannot tell when it is
  // destroyed.
  struct Plain : UserInput::IReceiver {
    int calls = 0;
    void OnPointerDown(Vector3) override { ++calls; }
    void OnPointerUp(Vector3) override { ++calls; }
    void OnDrag(Vector3) override { ++calls; }
  } plain;
  testing_support::QuietLog log;
  RelayScene s;
  s.input.Initialize(&plain);
  // The error names the relay's object, and the relay is left as if no receiver had been set: the
  // next event raises the null reference error.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "InputArea"));
  s.Push(PointerEvent::Phase::Down, {100, 200});
  s.t.StepFrames(1);
  EXPECT_EQ(plain.calls, 0);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "NullReferenceError"));
}

TEST(NonDrawingGraphic, DrawsNothingNeverAsksForARebuildAndStillTakesTaps) {
  RelayScene s;
  s.input.Initialize(&s.receiver);
  s.graphic.Rebuild();
  EXPECT_TRUE(s.graphic.mesh().vertices.empty());
  // A colour change would normally call for new vertices; here both flags must stay clear.
  s.graphic.SetColor({1, 0, 0, 1});
  EXPECT_FALSE(s.graphic.verticesDirty());
  EXPECT_FALSE(s.graphic.materialDirty());

  // A drawn image of the same size does build its rectangle: the difference is the graphic's own.
  auto& drawn = s.AddElement("Drawn", {540, 960}, {10, 10}).AddComponent<engine::Image>();
  // Keeps this image from taking pointer events meant for the area.
  drawn.raycastTarget = false;
  drawn.Rebuild();
  EXPECT_EQ(drawn.mesh().vertices.size(), 4u);

  // A corner pixel, to show that the hit area reaches the edge of the screen although the graphic
  // has no mesh.
  s.Push(PointerEvent::Phase::Down, {1079, 0});
  s.t.StepFrames(1);
  ASSERT_EQ(s.receiver.calls.size(), 1u);
  EXPECT_EQ(s.receiver.calls[0].second, (Vector3{1079, 0, 0}));
}

TEST(UserInputReceiver, IsAnEmptyComponentThatFilesCanName) {
  auto created = engine::TypeRegistry::Create("UserInputReceiver");
  ASSERT_NE(created, nullptr);
  EXPECT_NE(dynamic_cast<NewGame::UserInputReceiver*>(created.get()), nullptr);
}

}  // namespace
