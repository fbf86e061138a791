/*
 * Relays pointer down, up and drag events to one receiver bound beforehand. The handlers call
 * through the reference without a check of their own, so Initialize has to bind a receiver before
 * the first event arrives.
 */
#include "game/ui/UserInput.h"

#include "engine/core/Log.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/SceneObject.h"

namespace NewGame {

NG_REGISTER(UserInput)

namespace {
engine::Vector3 ToPosition(const engine::PointerEventData& eventData) {
  return {eventData.position.x, eventData.position.y, 0};
}
}  // namespace

// Null skips the type check and clears the receiver. A rejected object clears it too, so one set
// earlier does not stay bound.
void UserInput::Initialize(IReceiver* newReceiver) {
  // Only an engine object can tell the reference that it died.
  if (newReceiver && !dynamic_cast<engine::Object*>(newReceiver)) {
    engine::Log::Error(fmt::format("UserInput {}: the receiver is not an engine object; no receiver is set",
                                   object().HierarchyPath()));
    receiver = nullptr;
    return;
  }
  receiver = newReceiver;
}

void UserInput::OnPointerDown(engine::PointerEventData& eventData) {
  receiver->OnPointerDown(ToPosition(eventData));
}

void UserInput::OnPointerUp(engine::PointerEventData& eventData) {
  receiver->OnPointerUp(ToPosition(eventData));
}

void UserInput::OnDrag(engine::PointerEventData& eventData) { receiver->OnDrag(ToPosition(eventData)); }

}  // namespace NewGame
