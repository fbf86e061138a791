#pragma once

#include "engine/data/Preferences.h"

#include <string>

namespace NewGame {

/// The player's coins, kept in the preference store under their own key (the progress file holds
/// only the level index). A completed level pays more the more enemies it held.
struct CoinBank {
  static constexpr const char* kKey = "NewGame.Coins";
  static constexpr int kBaseReward = 10;
  static constexpr int kRewardPerEnemy = 5;

  /// The stored total; a damaged or negative entry counts as 0.
  static int Total(const engine::Preferences& preferences);
  /// Adds `amount`, stores the new total at once (a crash keeps it) and returns it.
  static int Add(engine::Preferences& preferences, int amount);
  /// Coins for completing a level that held this many enemies.
  static int RewardFor(int enemyCount);
};

}  // namespace NewGame
