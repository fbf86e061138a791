/*
 * Delivers each frame's pointer events to the handlers under the pointer. After the canvases are
 * fitted, each event passes a position check and the single-touch filter, then is raycast, and the
 * best hit decides who receives it. A press records its receivers in a state kept per pointer id;
 * later moves and the release go by that record rather than by what lies under the pointer then.
 * Raycasters and canvases are held as plain pointers, so they must unregister before they are
 * destroyed.
 */
#include "engine/ui/EventSystem.h"

#include "engine/app/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Raycaster.h"

#include <algorithm>
#include <exception>

namespace engine {

namespace {


template <class H, class F>
void Execute(SceneObject* object, F call) {
  if (!object) return;
  ExecuteOn<H>(*object, [&](H& handler) { RunLogged([&] { call(handler); }); });
}

}  // namespace

void EventSystem::Register(Raycaster& raycaster) {
  // A raycaster listed twice would report its hits twice.
  if (std::find(raycasters_.begin(), raycasters_.end(), &raycaster) == raycasters_.end())
    raycasters_.push_back(&raycaster);
}

void EventSystem::Unregister(Raycaster& raycaster) {
  raycasters_.erase(std::remove(raycasters_.begin(), raycasters_.end(), &raycaster), raycasters_.end());
}

void EventSystem::Register(Canvas& canvas) {
  if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) canvases_.push_back(&canvas);
}

void EventSystem::Unregister(Canvas& canvas) {
  // Removing a canvas that is not listed does nothing, so a canvas may unregister on disable and
  // again on destruction.
  canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), &canvas), canvases_.end());
}

bool EventSystem::SortsBefore(const RaycastResult& a, const RaycastResult& b) {
  if (a.module != b.module) {
    int pa = a.module ? a.module->sortOrderPriority() : 0;
    int pb = b.module ? b.module->sortOrderPriority() : 0;
    if (pa != pb) return pa > pb;
  }
  if (a.sortingLayer != b.sortingLayer) return a.sortingLayer > b.sortingLayer;
  if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
  // Depth is compared only between hits of the same module; across modules the decision falls to
  // distance, then index.
  if (a.module == b.module && a.depth != b.depth) return a.depth > b.depth;
  if (a.distance != b.distance) return a.distance < b.distance;
  return a.index < b.index;
}

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& hits) {
  hits.clear();
  // A raycaster may be disabled by a handler mid-frame; walk a copy.
  raycastersNow_ = raycasters_;
  for (Raycaster* raycaster : raycastersNow_)
    if (raycaster->isActiveAndEnabled()) RunLogged([&] { raycaster->Raycast(eventData, hits); });
  // An insertion sort is stable and needs no buffer; a pointer lies over a handful of graphics.
  for (size_t i = 1; i < hits.size(); ++i)
    for (size_t j = i; j > 0 && SortsBefore(hits[j], hits[j - 1]); --j) std::swap(hits[j], hits[j - 1]);
}

// Canvases are fitted before any event is delivered, so hit tests see rectangles that match the
// current screen.
void EventSystem::BeforeUpdate() {
  // Copies into kept buffers, so a frame without changes allocates nothing.
  canvasesNow_ = canvases_;
  for (Canvas* canvas : canvasesNow_)
    if (canvas->isActiveAndEnabled()) canvas->FitToScreen();
  if (!scene_.hasEngine()) return;
  // Handlers may push new input for the next frame; deliver this frame's events only.
  eventsNow_ = scene_.engine().input().pointerEvents();
  for (const PointerEvent& event : eventsNow_) Process(event);
}

bool EventSystem::Accepts(const PointerEvent& event) {
  if (!scene_.hasEngine() || scene_.engine().application().multiTouchEnabled) return true;
  if (event.phase == PointerEvent::Phase::Down) {
    // While pointer 1 is down, a press by pointer 2 is refused, and so are its moves and release.
    // Once pointer 1 is up, pointer 2 still needs a new press to be heard.
    if (hasPrimary_ && event.id != primaryPointer_) return false;
    primaryPointer_ = event.id;
    hasPrimary_ = true;
    return true;
  }
  if (!hasPrimary_ || event.id != primaryPointer_) return false;
  if (event.phase == PointerEvent::Phase::Up) hasPrimary_ = false;
  return true;
}

void EventSystem::Process(const PointerEvent& event) {
  PointerEvent checked = event;
  if (!IsFinite(event.position)) {
    // A broken position never reaches a handler: a press or move is dropped, a release
    // still ends its press where the pointer was last seen.
    Log::Warning("EventSystem: pointer {0} reported a position that is not a number", event.id);
    auto known = pointers_.find(event.id);
    if (event.phase != PointerEvent::Phase::Up || known == pointers_.end()) return;
    checked.position = known->second.data.position;
  }
  // Comes after the position check, so a dropped press cannot become the primary pointer.
  if (!Accepts(checked)) return;
  // Map entries stay in place when others are added, so the reference holds even if a handler
  // processes another pointer's event.
  Deliver(pointers_[checked.id], checked);
}

void EventSystem::Deliver(PointerState& state, const PointerEvent& event) {
  PointerEventData& data = state.data;
  data.pointerId = event.id;
  // Must be computed before the position is overwritten. A press has no movement, or a touch
  // landing elsewhere would report a jump from the last one.
  data.delta = event.phase == PointerEvent::Phase::Down ? Vector2::zero() : event.position - data.position;
  data.position = event.position;

  RaycastAll(data, hits_);
  data.pointerCurrentRaycast = hits_.empty() ? RaycastResult{} : hits_.front();
  SceneObject* hitObject = data.pointerCurrentRaycast.object;

  switch (event.phase) {
    case PointerEvent::Phase::Down: {
      data.pressPosition = event.position;
      data.pointerPressRaycast = data.pointerCurrentRaycast;
      data.dragging = false;
      SceneObject* press = FindHandlerObject<IPointerDownHandler>(hitObject);
      SceneObject* click = FindHandlerObject<IPointerClickHandler>(hitObject);
      SceneObject* drag = FindHandlerObject<IDragHandler>(hitObject);
      // An element that handles only clicks still counts as the pressed object, though the down
      // call below goes only to a real down handler.
      state.press = press ? press : click;
      state.click = click;
      state.pressHit = hitObject;
      state.drag = drag;
      state.pressed = true;
      data.pointerPress = state.press.get();
      data.pointerDrag = state.drag.get();
      Execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
      break;
    }
    case PointerEvent::Phase::Move: {
      if (!state.pressed) break;
      // Fetched again on each event, since the object may have been destroyed since the press.
      data.pointerPress = state.press.get();
      data.pointerDrag = state.drag.get();
      if (!data.pointerDrag) break;
      // Any move while pressed counts as a drag; there is no minimum distance.
      data.dragging = true;
      Execute<IDragHandler>(data.pointerDrag, [&](IDragHandler& h) { h.OnDrag(data); });
      break;
    }
    case PointerEvent::Phase::Up: {
      if (!state.pressed) break;
      data.pointerPress = state.press.get();
      data.pointerDrag = state.drag.get();
      // The release goes to whoever took the press, even if the pointer has left it. If nobody
      // did, it goes to the nearest up handler from the object first hit.
      SceneObject* up = data.pointerPress ? data.pointerPress
                                          : FindHandlerObject<IPointerUpHandler>(state.pressHit.get());
      Execute<IPointerUpHandler>(up, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
      SceneObject* click = state.click.get();
      // A click needs the release to lead to the same click handler as the press, so pressing a
      // button's label and releasing on its background still counts.
      if (click && click == FindHandlerObject<IPointerClickHandler>(hitObject))
        Execute<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
      // Cleared only after the handlers ran, so they can still read the pressed object and whether
      // the pointer was dragging.
      state.pressed = false;
      state.press = nullptr;
      state.drag = nullptr;
      state.click = nullptr;
      state.pressHit = nullptr;
      data.dragging = false;
      data.pointerPress = nullptr;
      data.pointerDrag = nullptr;
      break;
    }
  }
}

}  // namespace engine
