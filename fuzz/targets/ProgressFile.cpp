/*
 * Checks that a progress record read from arbitrary bytes survives a round trip: load, save, load
 * again, compare. Load and Save take no path, so the input has to sit in the data folder of the
 * engine built on the first call.
 */
#include "engine/app/Engine.h"
#include "fuzz/FuzzTargets.h"
#include "fuzz/targets/FuzzSupport.h"
#include "game/loop/PlayData.h"

namespace fuzz_targets {

int ProgressFile(const uint8_t* data, size_t size) {
  QuietOnce();
  static engine::Engine* engine = [] {
    engine::EngineConfig config;
    config.dataDir = ScratchFolder() / "progress";
    config.resourceRoot = NEWGAME_RESOURCE_DIR;
    return new engine::Engine(config, std::make_unique<engine::SimulatedClock>());
  }();
  WriteInput(engine->persistentDataPath() / "ngplaydata", data, size);
  NewGame::PlayData loaded = NewGame::PlayData::Load(1);
  // Whatever was read saves and reads back the same.
  loaded.Save();
  NewGame::PlayData again = NewGame::PlayData::Load(1);
  // Only the level index and data version are compared.
  Require(again.levelIndex == loaded.levelIndex && again.dataVersion == loaded.dataVersion,
          "a loaded record saves and loads back the same");
  return 0;
}

}  // namespace fuzz_targets
