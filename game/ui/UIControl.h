#pragma once

#include "engine/anim/Animation.h"
#include "engine/scene/Component.h"
#include "game/ui/UserInput.h"

namespace NewGame {

class GameManager;

/// The interface side of the level loop: the level-complete and level-failed overlays and the relay
/// that hands pointer events to the game manager.
class UIControl : public engine::Component {
  NG_OBJECT(UIControl, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("userInput", userInput);
    v("levelCompleteAnimation", levelCompleteAnimation);
    v("levelFailedAnimation", levelFailedAnimation);
  }

  engine::Ref<UserInput> userInput;
  /// On the level-complete overlay's object; plays its pop-in.
  engine::Ref<engine::Animation> levelCompleteAnimation;
  engine::Ref<engine::Animation> levelFailedAnimation;

  /// Makes the game manager the receiver of the relay's pointer events.
  void Initialize(GameManager& gameManager);
  void SetActiveLevelComplete(bool active);
  void SetActiveLevelFailed(bool active);
  /// Plays the overlay's default animation; the loop shows the overlay first.
  void ShowLevelComplete();
  void ShowLevelFailed();

 private:
  // RUN TIME PROPERTIES FOLLOW
  engine::Ref<GameManager> gameManager;
};

}  // namespace NewGame
