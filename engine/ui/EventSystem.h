#pragma once

#include "engine/app/Input.h"
#include "engine/scene/Scene.h"
#include "engine/ui/PointerHandlers.h"

#include <array>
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

  /// Every hit under the pointer from every enabled raycaster, best first, into `hits` (emptied first).
  void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& hits);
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
  // Kept between events, so a held drag allocates nothing.
  std::vector<Raycaster*> raycastersNow_;
  std::vector<RaycastResult> hits_;
  std::map<int, PointerState> pointers_;
  /// With multi-touch off: the pointer that went down first and is still down.
  int primaryPointer_ = 0;
  bool hasPrimary_ = false;
};

/// Calls `call` on every enabled component of type H on `object`; returns whether there was one.
/// The handlers are gathered before the first call, since a handler may add components to the object.
template <class H, class F>
bool ExecuteOn(SceneObject& object, F call) {
  constexpr size_t kInline = 8;
  std::array<H*, kInline> first{};
  std::vector<H*> rest;  // only for an object with more handlers than `first` holds
  size_t count = 0;
  for (const auto& c : object.components()) {
    auto* handler = dynamic_cast<H*>(c.get());
    if (!handler || c->destroyPending()) continue;
    if (count < kInline)
      first[count] = handler;
    else
      rest.push_back(handler);
    ++count;
  }
  bool found = false;
  for (size_t i = 0; i < count; ++i) {
    H* handler = i < kInline ? first[i] : rest[i - kInline];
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
    for (const auto& c : o->components())
      if (dynamic_cast<H*>(c.get()) && !c->destroyPending() && c->isActiveAndEnabled()) return o;
  return nullptr;
}

}  // namespace engine
