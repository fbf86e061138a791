/*
 * Loads the input as a data asset and checks the values it yields. The bytes go into the copied
 * resources, and the type of the loaded asset picks the checks: durations for settings, index
 * wrapping for a level table. Any other result passes.
 */
#include "engine/data/Resources.h"
#include "fuzz/FuzzTargets.h"
#include "fuzz/targets/FuzzSupport.h"
#include "game/loop/GameSettings.h"
#include "game/loop/LevelTable.h"

#include <climits>

namespace fuzz_targets {

int DataAsset(const uint8_t* data, size_t size) {
  QuietOnce();
  const auto& root = ResourceCopy();
  WriteInput(root / "Fuzz" / "Asset.json", data, size);
  engine::Resources resources(root, nullptr);
  auto asset = resources.LoadAsset("Fuzz/Asset");
  if (auto* settings = dynamic_cast<NewGame::GameSettings*>(asset.get())) {
    // A NaN fails as well, since both comparisons are false for it.
    for (float seconds : {settings->LevelCompleteDelay(), settings->LevelCompleteDuration(),
                          settings->LevelFailedDuration()})
      Require(seconds >= 0 && seconds <= NewGame::GameSettings::kMaxDurationSeconds, "durations stay in range");
  }
  if (auto* table = dynamic_cast<NewGame::LevelTable*>(asset.get())) {
    for (int32_t index : {0, 1, 7, -1, INT_MAX, INT_MIN}) {
      int32_t actual = table->GetActualLevelIndex(index);
      // With three entries the result may run from -2 to 2; an empty table has no range to check.
      Require(table->Count() == 0 || (actual > -table->Count() && actual < table->Count()),
              "the wrapped index names an entry");
      table->GetLoopCount(index);
    }
  }
  return 0;
}

}  // namespace fuzz_targets
