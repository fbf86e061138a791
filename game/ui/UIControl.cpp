#include "game/ui/UIControl.h"

#include "engine/data/TypeRegistry.h"
#include "engine/scene/SceneObject.h"
#include "game/loop/GameManager.h"

namespace NewGame {

NG_REGISTER(UIControl)

void UIControl::Initialize(GameManager& manager) {
  gameManager = manager;
  userInput->Initialize(&manager);
}

void UIControl::SetActiveLevelComplete(bool active) { levelCompleteAnimation->object().SetActive(active); }

void UIControl::SetActiveLevelFailed(bool active) { levelFailedAnimation->object().SetActive(active); }

void UIControl::ShowLevelComplete() { levelCompleteAnimation->Play(); }

void UIControl::ShowLevelFailed() { levelFailedAnimation->Play(); }

}  // namespace NewGame
