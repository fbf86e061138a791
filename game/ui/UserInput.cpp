#include "game/ui/UserInput.h"

#include "engine/data/TypeRegistry.h"

namespace NewGame {

NG_REGISTER(UserInput)

namespace {
engine::Vector3 ToPosition(const engine::PointerEventData& eventData) {
  return {eventData.position.x, eventData.position.y, 0};
}
}  // namespace

void UserInput::OnPointerDown(engine::PointerEventData& eventData) {
  engine::Deref(receiver).OnPointerDown(ToPosition(eventData));
}

void UserInput::OnPointerUp(engine::PointerEventData& eventData) {
  engine::Deref(receiver).OnPointerUp(ToPosition(eventData));
}

void UserInput::OnDrag(engine::PointerEventData& eventData) { engine::Deref(receiver).OnDrag(ToPosition(eventData)); }

}  // namespace NewGame
