#pragma once

#include "engine/data/Object.h"
#include "game/loop/Level.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace engine {
class Engine;
}

namespace NewGame {

class Player;
class EnemyManager;

/// One CSV row per level played, for tuning the ladder: which level, how it ended, how long it took
/// and how the fight went. It watches the game loop's current level once a frame from outside the
/// scene, so it changes nothing the game does.
class BalanceReport {
 public:
  static constexpr const char* kHeader =
      "index,template,result,seconds,health,blows_landed,blows_taken,enemies_killed";

  /// Opens `path` for writing and writes the header; `ok()` tells whether that worked.
  explicit BalanceReport(const std::filesystem::path& path);
  bool ok() const { return ok_; }

  /// Call after every frame: starts a row when a new level appears, writes it when the level ends.
  void Observe(engine::Engine& engine);
  /// Writes the level still in play as unfinished; call once when the run ends.
  void Finish(engine::Engine& engine);

  int rowsWritten() const { return rows_; }

 private:
  void Write(const char* result, double now);

  std::ofstream out_;
  bool ok_ = false;
  int rows_ = 0;
  // The level being watched: its instance, the saved index it was started at and when.
  engine::Ref<Level> level_;
  bool open_ = false;
  int32_t index_ = 0;
  std::string name_;
  double startTime_ = 0;
  engine::Ref<Player> player_;
  engine::Ref<EnemyManager> enemies_;
};

}  // namespace NewGame
