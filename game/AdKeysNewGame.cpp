#include "game/AdKeysNewGame.h"

#include "engine/app/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/TypeRegistry.h"

namespace NewGame {

NG_REGISTER(AdKeysNewGameSetting)
// The game's key set is declared first, so the kit picks it over its own.
NG_DECLARE_KEY_SET(AdKeysNewGame, 0)

AdKeysNewGame::AdKeysNewGame() {
  if (engine::Engine* running = engine::Engine::Current())
    setting_ = running->resources().Load<AdKeysNewGameSetting>(kSettingPath);
  if (!setting_) {
    engine::Log::Warning(fmt::format("[AdKeysNewGame] The key setting {}.json is missing: every key is empty, so "
                                     "no attribution event is sent",
                                     kSettingPath));
    setting_ = std::make_shared<AdKeysNewGameSetting>();
  }
}

}  // namespace NewGame
