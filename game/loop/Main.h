#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/ui/CanvasScaler.h"
#include "game/loop/GameSettings.h"
#include "kit/cpitest/CpiTestKit.h"

#include <memory>

namespace NewGame {

class GameManager;

/// The entry of the game's scene: fixes frame rate and touch mode, fits the canvas to tall screens and
/// runs the game manager's level loop. Other code reaches the scene's singletons through its accessors,
/// which are valid once it has started.
class Main : public engine::Component {
  NG_OBJECT(Main, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("gameManager", gameManager);
    v("canvasScaler", canvasScaler);
    v("cpiTestKit", cpiTestKit);
    v("gameSettings", gameSettings);
  }

  engine::Ref<NewGame::GameManager> gameManager;
  /// May be absent; then nothing is fitted.
  engine::Ref<engine::CanvasScaler> canvasScaler;
  engine::Ref<Vantor::HyperCasual::CpiTestKit> cpiTestKit;
  std::shared_ptr<NewGame::GameSettings> gameSettings;

  /// These throw the engine's null-reference error before Main has started or when the scene lacks the piece.
  static NewGame::GameManager& GameManager();
  static Vantor::HyperCasual::CpiTestKit& CpiTestKit();
  static NewGame::GameSettings& GameSettings();

 protected:
  void Start() override;

 private:
  void StartGame();
  /// Runs the loop to its end; the loop ends only on an error, and a headless run then stops with code 1.
  engine::Routine RunLoop(engine::Routine loop);

  // RUN TIME PROPERTIES FOLLOW
  static engine::Ref<Main> instance;
};

}  // namespace NewGame
