/*
 * Runs the preference store over arbitrary file contents. One store loads the input, answers
 * lookups of each type and saves over the same file; a second store then loads the result and must
 * agree on whether the save-data key exists.
 */
#include "engine/core/FileIO.h"
#include "engine/data/Preferences.h"
#include "fuzz/FuzzTargets.h"
#include "fuzz/targets/FuzzSupport.h"

namespace fuzz_targets {

int Preferences(const uint8_t* data, size_t size) {
  QuietOnce();
  const auto file = ScratchFolder() / "preferences.json";
  WriteInput(file, data, size);
  engine::Preferences prefs(file);
  prefs.Load();
  for (const char* key : {"Vantor.HyperCasual.CpiTestKit.SaveData", "count", "", "time"}) {
    prefs.GetString(key);
    prefs.GetInt(key);
    prefs.GetFloat(key);
  }
  prefs.Save();
  // The writer writes what it read, and no more than a little above its size.
  auto written = engine::ReadFileBytes(file);
  Require(written.has_value(), "the store is written");
  // A 100-byte input may grow to 16 + 200 + 8192 = 8408 bytes.
  Require(written->size() <= 16 + 2 * size + 8 * 1024, "the store keeps its size");
  engine::Preferences again(file);
  again.Load();
  Require(again.HasKey("Vantor.HyperCasual.CpiTestKit.SaveData") == prefs.HasKey("Vantor.HyperCasual.CpiTestKit.SaveData"),
          "what was written reads back");
  return 0;
}

}  // namespace fuzz_targets
