/*
 * Turns a pointer position into a list of hit results for the event system. Raycasters register
 * while enabled in a running scene; GraphicRaycaster then walks the object tree of its canvas,
 * numbers the active graphics in drawing order, and appends those under the pointer, topmost
 * first.
 */
#include "engine/ui/Raycaster.h"

#include "engine/data/TypeRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace engine {

NG_REGISTER(GraphicRaycaster)

void Raycaster::OnEnabled() {
  if (scene().running()) scene().System<EventSystem>().Register(*this);
}

void Raycaster::OnDisabled() {
  // The system is looked up, not created, so disabling does nothing where no event system exists.
  if (auto* events = scene().FindSystem<EventSystem>()) events->Unregister(*this);
}

void Raycaster::OnDestroyed() { OnDisabled(); }

namespace {

// Graphics in drawing order: a later one lies on top, so it gets the greater depth.
void CollectHits(SceneObject& object, Vector2 screenPoint, int& depth, std::vector<GraphicRaycaster::Hit>& hits) {
  if (!object.activeInHierarchy()) return;
  for (const auto& c : object.components()) {
    auto* graphic = dynamic_cast<Graphic*>(c.get());
    if (!graphic || graphic->destroyPending() || !graphic->isActiveAndEnabled()) continue;
    // Counted before the hit test, so graphics that are missed still take a number: if only the
    // first and third graphics are hit, their depths are 1 and 3.
    ++depth;
    if (!graphic->raycastTarget || !graphic->Raycast(screenPoint, nullptr)) continue;
    Vector3 world;
    RectTransformUtility::ScreenPointToWorldPointInRectangle(graphic->rectTransform(), screenPoint, nullptr, world);
    hits.push_back({graphic, depth, world});
  }
  for (Transform* child : object.transform().children()) CollectHits(child->object(), screenPoint, depth, hits);
}

}  // namespace

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& resultAppendList) {
  auto* canvas = GetComponent<Canvas>();
  if (!canvas) return;
  hits_.clear();
  int depth = 0;
  CollectHits(object(), eventData.position, depth, hits_);
  // Collected with rising depths, so the topmost comes last.
  for (auto it = hits_.rbegin(); it != hits_.rend(); ++it) {
    const Hit& hit = *it;
    RaycastResult result;
    result.object = &hit.graphic->object();
    result.module = this;
    result.distance = 0;
    // Counts what the list already holds: with three earlier results, the first hit here gets
    // index 3.
    result.index = static_cast<float>(resultAppendList.size());
    result.depth = hit.depth;
    result.sortingOrder = canvas->sortingOrder;
    result.worldPosition = hit.world;
    result.worldNormal = hit.graphic->transform().rotation() * Vector3::back();
    result.screenPosition = eventData.position;
    resultAppendList.push_back(result);
  }
}

int GraphicRaycaster::sortOrderPriority() const {
  auto* canvas = GetComponent<Canvas>();
  return canvas ? canvas->sortingOrder : Raycaster::sortOrderPriority();
}

}  // namespace engine
