#pragma once

#include "engine/data/Asset.h"
#include "engine/data/Fields.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace NewGame {

/// The 16-letter key that scrambles the progress file, kept among the settings so that it is not
/// compiled into the program. Files written under one key read back as damaged under another.
class PlayDataKey : public engine::Asset {
  NG_OBJECT(PlayDataKey, engine::Asset)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("key", key);
  }
  /// Clears the key, with an error, unless it is 16 ASCII letters and digits.
  void OnLoaded() override;

  static constexpr const char* kResourcePath = "Settings/PlayDataKey";

  std::string key;
};

/// The saved progress: the unwrapped level index and a data version, kept in the scrambled file
/// "/ngplaydata" in the persistent data folder. The file is four random salt bytes followed by the
/// record's compact JSON text XORed with the key mixed with the salt.
class PlayData {
 public:
  template <class V>
  void Fields(V& v) {
    v("dataVersion", dataVersion);
    v("levelIndex", levelIndex);
  }

  int32_t dataVersion = 1;
  int32_t levelIndex = 0;

  /// The stored progress, or levelIndex 0 with dataVersion `initialDataVersion` when there is none
  /// (silently) or it cannot be read (logged). The stored version is not compared. A record loaded
  /// while the key setting was missing, or while a stored file could not be read, never replaces
  /// that file: the player's progress outlives a fault of this run.
  static PlayData Load(int32_t initialDataVersion);
  /// Writes the file with a fresh salt, atomically; errors are logged and otherwise ignored.
  void Save() const;
  /// Removes the file; a failure is logged.
  static void Delete();

  /// levelIndex + step, held at the ends of the 32-bit range: the index comes from a file.
  static int32_t StepIndex(int32_t levelIndex, int32_t step);

  /// True when Save leaves the stored file alone (see Load).
  bool keepsStoredFile() const { return keepStoredFile_; }

 private:
  static std::string FilePath();
  /// The key's bytes from the settings; none, with an error naming the setting, when it is missing or invalid.
  static std::optional<std::vector<uint8_t>> Key();
  /// out[i] = data[i] XOR key[i mod key length].
  static std::vector<uint8_t> XOR(const std::vector<uint8_t>& data, const std::vector<uint8_t>& key);

  // RUN TIME PROPERTIES FOLLOW
  bool keepStoredFile_ = false;
};

}  // namespace NewGame
