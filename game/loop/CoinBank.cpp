/*
 * Keeps the coin total in the preferences, never reading it as less than 0.
 */
#include "game/loop/CoinBank.h"

#include <algorithm>
#include <limits>

namespace NewGame {

int CoinBank::Total(const engine::Preferences& preferences) { return std::max(0, preferences.GetInt(kKey, 0)); }

int CoinBank::Add(engine::Preferences& preferences, int amount) {
  // Added as long long, so a sum past the int range is capped instead of overflowing; a negative
  // amount adds nothing.
  const long long sum = static_cast<long long>(Total(preferences)) + std::max(0, amount);
  const int total = static_cast<int>(std::min<long long>(sum, std::numeric_limits<int>::max()));
  preferences.SetInt(kKey, total);
  preferences.Save();
  return total;
}

int CoinBank::RewardFor(int enemyCount) { return kBaseReward + kRewardPerEnemy * std::max(0, enemyCount); }

}  // namespace NewGame
