/*
 * Start publishes this component as the instance behind the static accessors, sets up the
 * application and launches the level loop last, because the loop reads its settings and the test
 * kit through those accessors.
 */
#include "game/loop/Main.h"

#include "engine/app/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/TypeRegistry.h"
#include "game/loop/GameManager.h"
#include "game/ui/ScreenUtility.h"

namespace NewGame {

NG_REGISTER(Main)

engine::Ref<Main> Main::instance;

NewGame::GameManager& Main::GameManager() { return *instance->gameManager; }

Vantor::HyperCasual::CpiTestKit& Main::CpiTestKit() { return *instance->cpiTestKit; }

NewGame::GameSettings& Main::GameSettings() { return engine::Deref(instance->gameSettings.get()); }

void Main::Start() {
  instance = this;
  engine().application().targetFrameRate = 60;
  engine().application().multiTouchEnabled = false;
  ScreenUtility::AdjustCameraAndCanvasScaler(nullptr, canvasScaler.get());
  StartGame();
}

void Main::StartGame() {
  engine::Routine loop = gameManager->StartGame();
  StartRoutine(RunLoop(loop));
}

engine::Routine Main::RunLoop(engine::Routine loop) {
  // An exception from the loop ends here, so the headless check below runs after a throw as well
  // as after a plain return.
  try {
    co_await loop;
  } catch (const std::exception& error) {
    engine::Log::Exception(error);
  }
  if (engine().config().headless) engine().RequestQuit(1);
}

}  // namespace NewGame
