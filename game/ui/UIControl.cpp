#include "game/ui/UIControl.h"

#include "engine/app/Engine.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/loop/GameManager.h"
#include "game/ui/ScreenUtility.h"

namespace NewGame {

NG_REGISTER(UIControl)

void UIControl::Initialize(GameManager& manager) {
  gameManager = manager;
  userInput->Initialize(&manager);
  engine::Ref<UIControl> self(this);
  if (failedRetryButton) {
    failedRetryButton->AddListener([self] {
      if (!self || !self->gameManager) return;
      self->gameManager->OnRetryButton();
      if (self->soundControl) self->soundControl->PlayClick();
    });
  }
  // The corner retry button is bound by the game manager itself; it only gets its click here.
  if (engine::Image* corner = manager.retryButton.get())
    if (auto* button = corner->GetComponent<engine::Button>())
      button->AddListener([self] {
        if (self && self->soundControl) self->soundControl->PlayClick();
      });
}

void UIControl::SetActiveLevelComplete(bool active) { levelCompleteAnimation->object().SetActive(active); }

void UIControl::SetActiveLevelFailed(bool active) { levelFailedAnimation->object().SetActive(active); }

void UIControl::ShowLevelComplete() {
  levelCompleteAnimation->Play();
  if (soundControl) soundControl->PlayLevelComplete();
}

void UIControl::ShowLevelFailed() {
  levelFailedAnimation->Play();
  if (soundControl) soundControl->PlayLevelFailed();
}

void UIControl::Start() {
  if (pausedLayer) pausedLayer->SetActive(engine().application().paused);
  const engine::Screen& screen = engine().screen();
  // Main fits the canvas at start-up; from here on only a change of the screen refits it.
  fittedWidth = screen.width;
  fittedHeight = screen.height;
}

void UIControl::Update() {
  const engine::Screen& screen = engine().screen();
  if (screen.width != fittedWidth || screen.height != fittedHeight) FitCanvasScaler();
}

void UIControl::FitCanvasScaler() {
  const engine::Screen& screen = engine().screen();
  fittedWidth = screen.width;
  fittedHeight = screen.height;
  engine::CanvasScaler* scaler = canvasScaler.get();
  if (!scaler || screen.height <= 0) return;
  // Tall screens fit the layout's width, wide ones its height, so the whole layout stays on screen.
  const float aspect = static_cast<float>(screen.width) / static_cast<float>(screen.height);
  scaler->SetMatchWidthOrHeight(aspect < ScreenUtility::baseScreenRatio ? 0.0f : 1.0f);
}

void UIControl::OnPause(bool paused) {
  if (pausedLayer) pausedLayer->SetActive(paused);
}

}  // namespace NewGame
