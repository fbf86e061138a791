/*
 * Checks a raycaster that turns a pointer on the screen into one hit on a fixed receiver object,
 * placed at a set distance in front of a camera. An accepted raycast also records the pointer, and
 * GetPointers() walks those records, which stay after the pointer lifts. Some tests call Raycast()
 * directly through HandlerScene, while others push pointer events and step a frame so that the
 * event system makes the calls. Positions are in pixels on a screen of 1080 by 1920, except where
 * a test changes its size.
 */
#include "kit/input/FullScreenInputHandler.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using engine::PointerEvent;
using engine::Vector2;
using engine::Vector3;
using Vantor::FullScreenInputHandler;

namespace {

// Counts the presses and releases that reach the object it sits on, which shows which object the
// event system chose.
class Presses : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
 public:
  std::string_view TypeName() const override { return "Presses"; }
  int downs = 0, ups = 0;
  void OnPointerDown(engine::PointerEventData&) override { ++downs; }
  void OnPointerUp(engine::PointerEventData&) override { ++ups; }
};

// The members are initialised in the order they are declared, and the references point at objects
// in the engine's scene, so `t` has to stay first.
struct HandlerScene {
  testing_support::TestEngine t;
  engine::SceneObject& cameraObject = t.scene().CreateObject("Camera");
  engine::Camera& camera = cameraObject.AddComponent<engine::Camera>();
  engine::SceneObject& receiver = t.scene().CreateObject("Receiver");
  FullScreenInputHandler& handler = t.scene().CreateObject("Handler").AddComponent<FullScreenInputHandler>();

  HandlerScene() {
    // With the camera at z = -10 and a distance of 4, a hit lies at z = -10 + 4 = -6.
    cameraObject.transform().SetPosition({0, 1, -10});
    handler.attachedCamera = &camera;
    handler.receiver = &receiver;
    handler.distanceFromCamera = 4;
  }

  // Calls the handler without the event system. The list starts with `existingHits` blank results,
  // so a caller can see that Raycast() appends and leaves earlier hits in place.
  std::vector<engine::RaycastResult> Query(Vector2 position, int id = 0, size_t existingHits = 0) {
    engine::PointerEventData data;
    data.pointerId = id;
    data.position = position;
    std::vector<engine::RaycastResult> hits(existingHits);
    handler.Raycast(data, hits);
    return hits;
  }

  // Copies ids and positions out, so the result stays valid whatever later raycasts do to the
  // handler's records.
  std::vector<std::pair<int, Vector2>> Walk() {
    std::vector<std::pair<int, Vector2>> out;
    for (const auto& pointer : handler.GetPointers()) out.emplace_back(pointer.Id(), pointer.ScreenPosition());
    return out;
  }
};

TEST(FullScreenInputHandler, ReportsOneHitOnTheReceiverInFrontOfTheCamera) {
  HandlerScene s;
  auto hits = s.Query({100, 200}, 0, 3);
  ASSERT_EQ(hits.size(), 4u);
  const auto& hit = hits.back();
  EXPECT_EQ(hit.object, &s.receiver);
  EXPECT_EQ(hit.module, &s.handler);
  // The index is the length of the list before the hit was added, here the 3 blank results.
  EXPECT_EQ(hit.index, 3);
  EXPECT_EQ(hit.distance, 4);
  EXPECT_EQ(hit.worldPosition, (Vector3{0, 1, -6}));
  // The normal points back towards the camera, against its view along +z.
  EXPECT_EQ(hit.worldNormal, (Vector3{0, 0, -1}));
  EXPECT_EQ(hit.screenPosition, (Vector2{100, 200}));
  EXPECT_EQ(hit.depth, 0);
  EXPECT_EQ(hit.sortingOrder, 0);
  EXPECT_EQ(s.handler.eventCamera(), &s.camera);
}

TEST(FullScreenInputHandler, AcceptsPointersOnTheScreenOnlyAndIgnoresTheRestCompletely) {
  struct Case {
    Vector2 position;
    bool accepted;
  };
  // The last valid pixel is (1079, 1919); the width and height themselves are already off the
  // screen. NAN compares false with every number, so a test of the form "below 0 or at least the
  // width" would let it through, which is why both axes are tried.
  const Case cases[] = {{{0, 0}, true},        {{1079, 1919}, true}, {{1080, 5}, false},
                        {{5, 1920}, false},    {{-0.5f, 5}, false},  {{NAN, 5}, false},
                        {{5, NAN}, false}};
  for (const Case& c : cases) {
    // A new scene for each case, so a pointer recorded by an earlier case can't be counted here.
    HandlerScene s;
    auto hits = s.Query(c.position, 9);
    EXPECT_EQ(hits.size(), c.accepted ? 1u : 0u) << c.position.x << "," << c.position.y;
    EXPECT_EQ(s.Walk().size(), c.accepted ? 1u : 0u);
    if (!c.accepted) {
      EXPECT_EQ(s.handler.ScreenPosition(), Vector2::zero());
    }
  }
}

TEST(FullScreenInputHandler, AMissingReceiverOrCameraRaisesTheNullReferenceErrorAndTracksNothing) {
  for (bool missingReceiver : {true, false}) {
    HandlerScene s;
    if (missingReceiver) {
      s.handler.receiver = nullptr;
    } else {
      s.handler.attachedCamera = nullptr;
    }
    EXPECT_THROW(s.Query({10, 10}), engine::NullReferenceError);
    // The missing reference must be noticed before the pointer is recorded, or the failed query
    // would leave an entry behind.
    EXPECT_TRUE(s.Walk().empty());
  }
}

TEST(FullScreenInputHandler, NormalisesByTheShorterSideOfTheScreen) {
  HandlerScene s;
  s.Query({540, 960});
  EXPECT_FLOAT_EQ(s.handler.NormalizedScreenPosition().x, 0.5f);
  // Both axes are divided by the width, the shorter side: 540 / 1080 = 0.5 and 960 / 1080, about
  // 0.89.
  EXPECT_FLOAT_EQ(s.handler.NormalizedScreenPosition().y, 960.0f / 1080.0f);

  // In landscape the height is the shorter side, so x may go above 1: 1919 / 1080 is about 1.78.
  s.t.engine().screen().width = 1920;
  s.t.engine().screen().height = 1080;
  s.Query({1919, 1079});
  EXPECT_FLOAT_EQ(s.handler.NormalizedScreenPosition().x, 1919.0f / 1080.0f);
  EXPECT_FLOAT_EQ(s.handler.NormalizedScreenPosition().y, 1079.0f / 1080.0f);
  EXPECT_EQ(s.handler.ScreenPosition(), (Vector2{1919, 1079}));
}

TEST(FullScreenInputHandler, KeepsEveryPointerAfterItLiftsInTheOrderTheyWereFirstTouched) {
  HandlerScene s;
  EXPECT_TRUE(s.Walk().empty());  // never queried

  auto& presses = s.receiver.AddComponent<Presses>();
  auto push = [&](int id, PointerEvent::Phase phase, Vector2 p) { s.t.engine().input().PushPointer({id, phase, p}); };
  // Id 7 touches before id 2, so the order of first touch differs from the order of the ids, and
  // the walk below can tell them apart.
  push(7, PointerEvent::Phase::Down, {100, 100});
  push(2, PointerEvent::Phase::Down, {500, 500});
  push(7, PointerEvent::Phase::Move, {120, 130});
  push(2, PointerEvent::Phase::Up, {510, 520});
  push(7, PointerEvent::Phase::Up, {140, 150});
  // One frame handles all five events, so both pointers have gone down, moved and lifted by the
  // time the counts are read.
  s.t.StepFrames(1);
  EXPECT_EQ(presses.downs, 2);
  EXPECT_EQ(presses.ups, 2);
  auto pointers = s.Walk();
  ASSERT_EQ(pointers.size(), 2u);
  EXPECT_EQ(pointers[0], (std::pair<int, Vector2>{7, {140, 150}}));
  EXPECT_EQ(pointers[1], (std::pair<int, Vector2>{2, {510, 520}}));

  // An id seen again reuses its entry.
  s.Query({1, 2}, 2);
  pointers = s.Walk();
  ASSERT_EQ(pointers.size(), 2u);
  EXPECT_EQ(pointers[1], (std::pair<int, Vector2>{2, {1, 2}}));
}

TEST(FullScreenInputHandler, AWalkFailsClearlyWhenARaycastAddsAPointerUnderIt) {
  HandlerScene s;
  s.Query({10, 10}, 1);
  s.Query({20, 20}, 2);

  auto walk = s.handler.GetPointers();
  auto it = walk.begin();
  EXPECT_EQ(it->Id(), 1);
  s.Query({11, 11}, 1);  // moving a known pointer is fine
  EXPECT_EQ(it->ScreenPosition(), (Vector2{11, 11}));
  // Id 3 is new and adds an entry, so the walk in progress must throw at its next step; the
  // raycast itself succeeds.
  s.Query({30, 30}, 3);
  EXPECT_THROW(++it, std::logic_error);

  // A walk that has ended holds nothing, and a fresh one sees the new pointer.
  auto finished = s.handler.GetPointers();
  int count = 0;
  for (auto p = finished.begin(); p != finished.end(); ++p) ++count;
  EXPECT_EQ(count, 3);
  s.Query({40, 40}, 4);
  // Pointer 4 was added after this walk reached its end, yet begin() must neither throw nor start
  // over: a finished walk stays equal to end().
  EXPECT_TRUE(finished.begin() == finished.end());
}

TEST(FullScreenInputHandler, AnInterfaceGraphicOverThePointerSortsFirst) {
  HandlerScene s;
  auto& presses = s.receiver.AddComponent<Presses>();
  auto& canvas = s.t.scene().CreateObject("Canvas");
  canvas.AddComponent<engine::RectTransform>();
  canvas.AddComponent<engine::Canvas>();
  canvas.AddComponent<engine::GraphicRaycaster>();
  auto& button = s.t.scene().CreateObject("Button", &canvas.transform());
  button.AddComponent<engine::RectTransform>().SetSizeDelta({100, 100});
  button.AddComponent<engine::Image>();
  auto& buttonPresses = button.AddComponent<Presses>();

  // The first press, in the middle of the screen, lands on the button; the second, at (50, 50),
  // misses it and falls through to the receiver.
  s.t.engine().input().PushPointer({0, PointerEvent::Phase::Down, {540, 960}});
  s.t.engine().input().PushPointer({1, PointerEvent::Phase::Down, {50, 50}});
  s.t.StepFrames(1);
  EXPECT_EQ(buttonPresses.downs, 1);
  // A count of one, not two, shows that the press on the button didn't reach the receiver as well.
  EXPECT_EQ(presses.downs, 1);
}

}  // namespace
