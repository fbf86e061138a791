#pragma once

#include "engine/app/Input.h"
#include "engine/scene/Scene.h"
#include "engine/ui/PointerHandlers.h"

#include <map>
#include <vector>

namespace engine {

class Canvas;
class Raycaster;

/// Turns the frame's pointer events into handler calls, before the frame's updates.
/// A down goes to the first down handler on the topmost hit or its ancestors; up and drag
/// go to the objects that took the press; with multi-touch off only the first pointer counts.
class EventSystem : public SceneSystem {
 public:
  explicit EventSystem(Scene& scene) : scene_(scene) {}

  void BeforeUpdate() override;

  void Register(Raycaster& raycaster);
  void Unregister(Raycaster& raycaster);
  void Register(Canvas& canvas);
  void Unregister(Canvas& canvas);
  const std::vector<Raycaster*>& raycasters() const { return raycasters_; }

  /// Every hit under the pointer from every enabled raycaster, best first.
  std::vector<RaycastResult> RaycastAll(const PointerEventData& eventData);
  /// Delivers one pointer event at once (the frame loop calls this for each of the frame's events).
  void Process(const PointerEvent& event);

  /// True when the hit `a` sorts before `b`.
  static bool SortsBefore(const RaycastResult& a, const RaycastResult& b);

 private:
  struct PointerState {
    PointerEventData data;
    bool pressed = false;
    Ref<SceneObject> press;
    Ref<SceneObject> drag;
    Ref<SceneObject> click;
    Ref<SceneObject> pressHit;
  };
  void Deliver(PointerState& state, const PointerEvent& event);
  bool Accepts(const PointerEvent& event);

  Scene& scene_;
  std::vector<Raycaster*> raycasters_;
  std::vector<Canvas*> canvases_;
  std::vector<Canvas*> canvasesNow_;       // this frame's copies
  std::vector<PointerEvent> eventsNow_;
  std::map<int, PointerState> pointers_;
  /// With multi-touch off: the pointer that went down first and is still down.
  int primaryPointer_ = 0;
  bool hasPrimary_ = false;
};

/// Calls `call` on every component of type H on `object`; returns whether there was one.
template <class H, class F>
bool ExecuteOn(SceneObject& object, F call) {
  bool found = false;
  for (auto* handler : object.GetComponents<H>()) {
    auto* component = dynamic_cast<Component*>(handler);
    if (component && !component->isActiveAndEnabled()) continue;
    found = true;
    call(*handler);
  }
  return found;
}

/// The object itself or its nearest ancestor that has an enabled handler of type H, or null.
template <class H>
SceneObject* FindHandlerObject(SceneObject* object) {
  for (SceneObject* o = object; o; o = o->transform().parent() ? &o->transform().parent()->object() : nullptr)
    for (auto* handler : o->GetComponents<H>()) {
      auto* component = dynamic_cast<Component*>(handler);
      if (!component || component->isActiveAndEnabled()) return o;
    }
  return nullptr;
}

}  // namespace engine
