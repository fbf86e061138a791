/*
 * Feeds pointer events through a scene's canvas and checks which handlers receive them, in what
 * order and at which positions. Push queues an event and the next stepped frame delivers the queue
 * in order, while Tap carries a press and its release through by itself. PointerRecorder
 * components write down what reaches them as text such as "down 510,505", so one comparison covers
 * kind, position and order. The later tests look at button clicks, at handlers that throw and at
 * the comparison that ranks hits.
 */
#include "engine/ui/Button.h"
#include "tests/engine/ui/UiTestScene.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::PointerEvent;
using engine::RaycastResult;
using testing_support::QuietLog;
using ui_testing::PointerRecorder;
using ui_testing::UiScene;
using Calls = std::vector<std::string>;

namespace {

TEST(EventSystem, APressGoesToTheTopmostGraphicAndItsReleaseAndDragsToTheSameObject) {
  UiScene s;
  // Images added later are drawn over earlier ones, so Above covers the middle of Below.
  auto& below = s.AddImage("Below", {500, 500}, {400, 400});
  auto& above = s.AddImage("Above", {500, 500}, {100, 100});
  auto& belowCalls = below.object().AddComponent<PointerRecorder>();
  auto& aboveCalls = above.object().AddComponent<PointerRecorder>();

  s.Push(0, PointerEvent::Phase::Down, {510, 505});
  s.Push(0, PointerEvent::Phase::Move, {520, 505});
  s.Push(0, PointerEvent::Phase::Move, {900, 900});  // off both images: the drag still goes to the press
  s.Push(0, PointerEvent::Phase::Up, {900, 900});
  s.t.StepFrames(1);
  // The press fixes the receiver: the last drag and the release lie outside both images and still
  // go to Above. Below gets nothing, although the press was within its area too.
  EXPECT_EQ(aboveCalls.calls, (Calls{"down 510,505", "drag 520,505", "drag 900,900", "up 900,900"}));
  EXPECT_TRUE(belowCalls.calls.empty());

  s.Tap({350, 350});  // only the larger image lies there
  EXPECT_EQ(belowCalls.calls, (Calls{"down 350,350", "up 350,350"}));
}

TEST(EventSystem, ThePressGoesToTheGraphicDrawnLastOfSeveralOverlappingAndToTheHigherCanvas) {
  UiScene s;
  auto& back = s.AddImage("Back", {500, 500}, {400, 400});
  auto& child = s.AddImage("Child", {500, 500}, {300, 300}, &back.transform());
  auto& grandchild = s.AddImage("Grandchild", {500, 500}, {200, 200}, &child.transform());
  auto& front = s.AddImage("Front", {500, 500}, {100, 100});
  std::vector<engine::Image*> images{&back, &child, &grandchild, &front};
  std::vector<PointerRecorder*> recorders;
  // Recorders are kept in the order of the images, so one index names both.
  for (engine::Image* image : images) recorders.push_back(&image->object().AddComponent<PointerRecorder>());
  // Each point lies on the images named and no other; drawing order is the hierarchy's.
  struct Case {
    engine::Vector2 point;
    // Index into images of the one that should receive the tap, which is the topmost at that
    // point.
    size_t expected;
  };
  // With a shared centre at x = 500, the right edges are 700, 650, 600 and 550. The point at x =
  // 630 is therefore inside Back and Child but outside Grandchild and Front, and Child, drawn
  // after its parent, wins.
  const Case cases[] = {{{500, 500}, 3}, {{570, 500}, 2}, {{630, 500}, 1}, {{690, 500}, 0}};
  for (const Case& c : cases) {
    for (PointerRecorder* r : recorders) r->calls.clear();
    s.Tap(c.point);
    // The winner gets two calls, a press and a release; the images underneath get none.
    for (size_t i = 0; i < recorders.size(); ++i)
      EXPECT_EQ(recorders[i]->calls.size(), i == c.expected ? 2u : 0u)
          << images[i]->object().name() << " at " << c.point.x << "," << c.point.y;
  }

  // A canvas with a higher sorting order lies over the first one, though its raycaster came later.
  auto& popup = s.t.scene().CreateObject("Popup");
  popup.AddComponent<engine::RectTransform>();
  popup.AddComponent<engine::Canvas>().sortingOrder = 1;
  popup.AddComponent<engine::GraphicRaycaster>();
  auto& cover = s.AddImage("Cover", {500, 500}, {50, 50}, &popup.transform());
  auto& coverCalls = cover.object().AddComponent<PointerRecorder>();
  // The last recorder belongs to Front, which won at this same point before the popup existed.
  recorders.back()->calls.clear();
  s.Tap({500, 500});
  EXPECT_EQ(coverCalls.calls.size(), 2u);
  EXPECT_TRUE(recorders.back()->calls.empty());
}

/// Counts its presses in a log shared by every handler on the object, by its number.
class Numbered : public engine::Component, public engine::IPointerDownHandler {
 public:
  std::string_view TypeName() const override { return "Numbered"; }
  int number = 0;
  // Has to be set before the first press, since the handler writes through it unchecked.
  std::vector<int>* log = nullptr;
  // Makes the next press add one more handler to the same object, once.
  bool addsAnother = false;
  void OnPointerDown(engine::PointerEventData&) override {
    log->push_back(number);
    if (addsAnother) {
      // Cleared before adding, so a later press does not add yet another handler.
      addsAnother = false;
      // This grows the object's components while its handlers are being called, so the caller must
      // not depend on the list staying as it was.
      auto& added = object().AddComponent<Numbered>();
      added.number = 100;
      added.log = log;
    }
  }
};

TEST(EventSystem, EveryEnabledHandlerOnAnObjectIsCalledOnceInOrderHoweverManyItHolds) {
  for (int count : {1, 8, 9, 13}) {
    UiScene s;
    auto& image = s.AddImage("Area", {100, 100}, {100, 100});
    std::vector<int> log, expected;
    // Every third one is switched off; the last one switched on adds a handler while it is called.
    const int adder = (count - 1) % 3 == 2 ? count - 2 : count - 1;
    for (int i = 0; i < count; ++i) {
      auto& handler = image.object().AddComponent<Numbered>();
      handler.number = i;
      handler.log = &log;
      if (i % 3 == 2)
        handler.SetEnabled(false);
      else
        expected.push_back(i);
      handler.addsAnother = i == adder;
    }
    s.Tap({100, 100});
    // The number 100 must be absent here: the set of handlers is settled before the first of them
    // is called.
    EXPECT_EQ(log, expected) << count << " handlers";
    // The handler added during the press is called from the next press on.
    log.clear();
    // Added last, so it is called last. The adder has cleared its flag, so this press adds nothing
    // further.
    expected.push_back(100);
    s.Tap({100, 100});
    EXPECT_EQ(log, expected) << count << " handlers, the second press";
  }
}

TEST(EventSystem, AHitOnAGraphicWithoutHandlersGoesToTheNearestAncestorWithOne) {
  UiScene s;
  auto& panel = s.AddImage("Panel", {200, 200}, {300, 300});
  auto& calls = panel.object().AddComponent<PointerRecorder>();
  // The label lies over the panel and takes the hit, but has no handler, so the event climbs to
  // its parent.
  s.AddImage("Label", {200, 200}, {50, 50}, &panel.transform());
  s.Tap({200, 200});
  EXPECT_EQ(calls.calls, (Calls{"down 200,200", "up 200,200"}));
}

TEST(EventSystem, GraphicsThatAreNotRaycastTargetsOrAreHiddenLetPointersThrough) {
  UiScene s;
  auto& below = s.AddImage("Below", {500, 500}, {400, 400});
  auto& glass = s.AddImage("Glass", {500, 500}, {400, 400});
  auto& hidden = s.AddImage("Hidden", {500, 500}, {400, 400});
  auto& belowCalls = below.object().AddComponent<PointerRecorder>();
  auto& glassCalls = glass.object().AddComponent<PointerRecorder>();
  auto& hiddenCalls = hidden.object().AddComponent<PointerRecorder>();
  // The image is still shown, only skipped when looking for hits. Both it and the hidden one lie
  // over Below with the same rectangle, so either would take the tap if it counted.
  glass.raycastTarget = false;
  hidden.object().SetActive(false);
  s.Tap({500, 500});
  EXPECT_EQ(belowCalls.calls.size(), 2u);
  EXPECT_TRUE(glassCalls.calls.empty());
  EXPECT_TRUE(hiddenCalls.calls.empty());
}

TEST(EventSystem, WithMultiTouchOffOnlyTheFirstPointerDownIsFollowedUntilItLifts) {
  UiScene s;
  s.t.engine().application().multiTouchEnabled = false;
  // Covers the full 1080 x 1920 screen, so none of the pointers can be lost by missing it.
  auto& area = s.AddImage("Area", {540, 960}, {1080, 1920});
  auto& calls = area.object().AddComponent<PointerRecorder>();
  s.Push(3, PointerEvent::Phase::Down, {100, 100});
  // Ignored because pointer 3 is already down. Its move and release must be dropped as well; in
  // particular, its release must not end the press of pointer 3.
  s.Push(4, PointerEvent::Phase::Down, {200, 200});
  s.Push(4, PointerEvent::Phase::Move, {210, 200});
  s.Push(3, PointerEvent::Phase::Move, {110, 100});
  s.Push(4, PointerEvent::Phase::Up, {210, 200});
  s.Push(3, PointerEvent::Phase::Up, {110, 100});
  s.Push(4, PointerEvent::Phase::Down, {300, 300});  // after the first lifted, another may lead
  s.t.StepFrames(1);
  EXPECT_EQ(calls.calls, (Calls{"down 100,100", "drag 110,100", "up 110,100", "down 300,300"}));

  // Pointer 4 is still down from above, so the next press arrives beside it and is accepted only
  // because the setting has changed.
  s.t.engine().application().multiTouchEnabled = true;
  s.Push(5, PointerEvent::Phase::Down, {400, 400});
  s.t.StepFrames(1);
  EXPECT_EQ(calls.calls.back(), "down 400,400");
}

TEST(EventSystem, PositionsThatAreNotNumbersNeverReachAHandler) {
  // Declared before the scene, so it is in place while the scene is built and outlives it.
  QuietLog log;
  UiScene s;
  auto& area = s.AddImage("Area", {540, 960}, {1080, 1920});
  auto& calls = area.object().AddComponent<PointerRecorder>();
  // A press without a usable position is dropped whole, so pointer 0 never starts one.
  s.Push(0, PointerEvent::Phase::Down, {NAN, 5});
  s.Push(1, PointerEvent::Phase::Down, {10, 20});
  s.Push(1, PointerEvent::Phase::Move, {NAN, NAN});
  s.Push(1, PointerEvent::Phase::Up, {INFINITY, 0});
  s.t.StepFrames(1);
  // The release still ends the press, at the last position seen.
  EXPECT_EQ(calls.calls, (Calls{"down 10,20", "up 10,20"}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "not a number"));
}

TEST(EventSystem, AButtonClicksOnlyWhenTheReleaseLandsOnIt) {
  UiScene s;
  auto& image = s.AddImage("Retry", {100, 100}, {100, 100});
  auto& button = image.object().AddComponent<engine::Button>();
  int clicks = 0;
  button.AddListener([&] { ++clicks; });
  s.Tap({100, 100});
  EXPECT_EQ(clicks, 1);
  // Pressed on the button but released outside its 50 to 150 square, which must not count as a
  // click.
  s.Push(0, PointerEvent::Phase::Down, {100, 100});
  s.Push(0, PointerEvent::Phase::Up, {600, 600});
  s.t.StepFrames(1);
  EXPECT_EQ(clicks, 1);
  // The tap that clicked before must now be ignored, without the listener being removed.
  button.interactable = false;
  s.Tap({100, 100});
  EXPECT_EQ(clicks, 1);
}

// Fails on each press, to show that one handler's exception does not stop the others.
class Throwing : public engine::Component, public engine::IPointerDownHandler {
 public:
  std::string_view TypeName() const override { return "Throwing"; }
  void OnPointerDown(engine::PointerEventData&) override { throw engine::NullReferenceError("no receiver"); }
};

TEST(EventSystem, AHandlerThatThrowsIsLoggedAndTheOtherHandlersStillRun) {
  QuietLog log;
  UiScene s;
  auto& image = s.AddImage("Area", {100, 100}, {100, 100});
  // Added before the recorder on purpose: handlers run in the order they were added, so the
  // exception comes first and the recorder is reached only if it was caught.
  image.object().AddComponent<Throwing>();
  auto& calls = image.object().AddComponent<PointerRecorder>();
  s.Tap({100, 100});
  EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "no receiver"));
  EXPECT_EQ(calls.calls, (Calls{"down 100,100", "up 100,100"}));
}

TEST(EventSystem, HitsSortByRaycasterPriorityThenLayerOrderDepthDistanceAndIndex) {
  UiScene s;
  auto* canvasRaycaster = s.canvasObject.GetComponent<engine::GraphicRaycaster>();
  auto* otherRaycaster = &s.t.scene().CreateObject("Other").AddComponent<engine::GraphicRaycaster>();
  // Fills in just the fields that take part in the ranking.
  auto hit = [](engine::Raycaster* module, int order, int depth, float distance, float index) {
    RaycastResult r;
    r.module = module;
    r.sortingOrder = order;
    r.depth = depth;
    r.distance = distance;
    r.index = index;
    return r;
  };
  // In each case the first hit wins on the named key and either ties or loses on those after it,
  // so the test fails if a later key is looked at too early. For sorting order, 2 beats 1 although
  // the first hit has less depth and a greater distance and index. Higher order and depth come
  // first, as do smaller distance and index.
  struct Case {
    const char* why;
    RaycastResult first, second;
  };
  // The canvas raycaster has a canvas (priority 0); the other has none and sorts last.
  Case cases[] = {
      {"priority", hit(canvasRaycaster, 0, 0, 9, 1), hit(otherRaycaster, 5, 9, 0, 0)},
      {"sorting order", hit(canvasRaycaster, 2, 0, 9, 1), hit(canvasRaycaster, 1, 9, 0, 0)},
      {"depth", hit(canvasRaycaster, 0, 3, 9, 1), hit(canvasRaycaster, 0, 2, 0, 0)},
      {"distance", hit(canvasRaycaster, 0, 2, 1, 1), hit(canvasRaycaster, 0, 2, 2, 0)},
      {"index", hit(canvasRaycaster, 0, 2, 1, 0), hit(canvasRaycaster, 0, 2, 1, 1)},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(engine::EventSystem::SortsBefore(c.first, c.second)) << c.why;
    // The reverse must be false as well, because a sort needs a strict ordering in which two hits
    // cannot each come before the other.
    EXPECT_FALSE(engine::EventSystem::SortsBefore(c.second, c.first)) << c.why;
  }
}

}  // namespace
