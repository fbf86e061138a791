// The scrambled progress file from outside: a damaged one gives the default record.
#include "engine/app/Engine.h"
#include "engine/core/FileIO.h"
#include "engine/core/Log.h"
#include "game/loop/PlayData.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::Log::SetConsoleEnabled(false), true);
  (void)quiet;
  // The first input builds the engine and later ones reuse it; it is never deleted. The process id
  // in the folder name keeps parallel fuzzing processes off each other's file.
  static engine::Engine* engine = [] {
    engine::EngineConfig config;
    config.dataDir = std::filesystem::temp_directory_path() / ("newgame-fuzz-progress-" + std::to_string(::getpid()));
    return new engine::Engine(config, std::make_unique<engine::SimulatedClock>());
  }();
  engine::WriteFileAtomic(engine->persistentDataPath() / "ngplaydata", data, size);
  // Load takes no path, so the input must already lie in the engine's data folder. The record is
  // dropped.
  NewGame::PlayData::Load(1);
  return 0;
}
