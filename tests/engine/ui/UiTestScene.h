/*
 * Builds a small interface scene for tests: a test engine, one canvas object with a raycaster,
 * images placed on it by screen position, and pointer events pushed into the engine's input. Tap
 * pushes a press and a release and then steps one frame, while Push leaves the stepping to its
 * caller. A recorder component put on an object keeps the pointer calls that reach it as text, in
 * order of arrival.
 */
#pragma once

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Raycaster.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/TestEngine.h"

#include <string>
#include <vector>

namespace ui_testing {

/// Records every pointer call it gets as "down 100,200".
class PointerRecorder : public engine::Component,
                        public engine::IPointerDownHandler,
                        public engine::IPointerUpHandler,
                        public engine::IDragHandler {
 public:
  std::string_view TypeName() const override { return "PointerRecorder"; }
  std::vector<std::string> calls;

  void OnPointerDown(engine::PointerEventData& e) override { Record("down", e); }
  void OnPointerUp(engine::PointerEventData& e) override { Record("up", e); }
  void OnDrag(engine::PointerEventData& e) override { Record("drag", e); }

 private:
  void Record(const char* what, const engine::PointerEventData& e) {
    // The casts drop the fraction, so a position of 99.9, 20.5 is kept as "99,20".
    calls.push_back(std::string(what) + " " + std::to_string(static_cast<int>(e.position.x)) + "," +
                    std::to_string(static_cast<int>(e.position.y)));
  }
};

/// A running scene with a screen-space canvas that takes pointers.
struct UiScene {
  testing_support::TestEngine t;
  // Members are initialised in the order they are declared: MakeCanvas uses t, and canvas looks up
  // the component that MakeCanvas added, so these three must stay in this order.
  engine::SceneObject& canvasObject = MakeCanvas();
  engine::Canvas& canvas = *canvasObject.GetComponent<engine::Canvas>();

  engine::SceneObject& MakeCanvas() {
    auto& object = t.scene().CreateObject("Canvas");
    object.AddComponent<engine::RectTransform>();
    object.AddComponent<engine::Canvas>();
    object.AddComponent<engine::GraphicRaycaster>();
    return object;
  }

  /// An image centred at `centre` (screen pixels) of `size`, under `parent` or the canvas.
  engine::Image& AddImage(const std::string& name, engine::Vector2 centre, engine::Vector2 size,
                          engine::Transform* parent = nullptr) {
    auto& object = t.scene().CreateObject(name, parent ? parent : &canvasObject.transform());
    auto& rect = object.AddComponent<engine::RectTransform>();
    rect.SetSizeDelta(size);
    rect.SetPosition({centre.x, centre.y, 0});
    return object.AddComponent<engine::Image>();
  }

  void Push(int id, engine::PointerEvent::Phase phase, engine::Vector2 position) {
    t.engine().input().PushPointer({id, phase, position});
  }
  // Both events are pushed before the single frame is stepped, so the press and the release fall
  // between the same two frames.
  void Tap(engine::Vector2 position, int id = 0) {
    Push(id, engine::PointerEvent::Phase::Down, position);
    Push(id, engine::PointerEvent::Phase::Up, position);
    t.StepFrames(1);
  }
};

}  // namespace ui_testing
