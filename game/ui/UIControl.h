#pragma once

#include "engine/anim/Animation.h"
#include "engine/scene/Component.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasScaler.h"
#include "game/effects/SoundControl.h"
#include "game/ui/UserInput.h"

namespace NewGame {

class GameManager;

/// The interface side of the level loop: the level-complete and level-failed overlays, the relay
/// that hands pointer events to the game manager, the "Paused" layer, and the canvas's fit to
/// the screen whenever its shape changes.
class UIControl : public engine::Component {
  NG_OBJECT(UIControl, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("userInput", userInput);
    v("levelCompleteAnimation", levelCompleteAnimation);
    v("levelFailedAnimation", levelFailedAnimation);
    v("failedRetryButton", failedRetryButton);
    v("pausedLayer", pausedLayer);
    v("soundControl", soundControl);
    v("canvasScaler", canvasScaler);
  }

  engine::Ref<UserInput> userInput;
  /// On the level-complete overlay's object; plays its pop-in.
  engine::Ref<engine::Animation> levelCompleteAnimation;
  engine::Ref<engine::Animation> levelFailedAnimation;
  /// The failed overlay's own retry button. Optional, as are the ones below.
  engine::Ref<engine::Button> failedRetryButton;
  /// Shown while the application is paused.
  engine::Ref<engine::SceneObject> pausedLayer;
  /// Plays the overlays' jingles and the buttons' clicks.
  engine::Ref<NewGame::SoundControl> soundControl;
  /// Refitted when the screen's shape changes: by width on screens taller than 4:5, else by height.
  engine::Ref<engine::CanvasScaler> canvasScaler;

  /// Makes the game manager the receiver of the relay's pointer events.
  void Initialize(GameManager& gameManager);
  void SetActiveLevelComplete(bool active);
  void SetActiveLevelFailed(bool active);
  /// Plays the overlay's default animation; the loop shows the overlay first.
  void ShowLevelComplete();
  void ShowLevelFailed();

 protected:
  void Start() override;
  void Update() override;
  void OnPause(bool paused) override;

 private:
  void FitCanvasScaler();

  // RUN TIME PROPERTIES FOLLOW
  engine::Ref<GameManager> gameManager;
  int fittedWidth = 0;
  int fittedHeight = 0;
};

}  // namespace NewGame
