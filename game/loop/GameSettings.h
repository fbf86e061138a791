#pragma once

#include "engine/data/Asset.h"
#include "engine/data/Fields.h"

namespace NewGame {

/// The tuning values of the level loop, kept in a settings asset.
class GameSettings : public engine::Asset {
  NG_OBJECT(GameSettings, engine::Asset)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("recordMode", recordMode);
    v("levelCompleteDelay", levelCompleteDelay);
    v("levelCompleteDuration", levelCompleteDuration);
    v("levelFailedDuration", levelFailedDuration);
  }

  /// Each duration is held to 0..kMaxDurationSeconds, with a warning: a negative wait means none,
  /// and a huge one would hold an overlay for the rest of the run.
  void OnLoaded() override;
  static constexpr float kMaxDurationSeconds = 60;

  bool RecordMode() const { return recordMode; }
  float LevelCompleteDelay() const { return levelCompleteDelay; }
  float LevelCompleteDuration() const { return levelCompleteDuration; }
  float LevelFailedDuration() const { return levelFailedDuration; }

 private:
  /// 広告動画を作る時のフラグ: for recording promotional videos the retry button turns invisible and a
  /// hand cursor follows the finger.
  bool recordMode = false;
  /// LevelComplete表示までの遅延秒数: game seconds between completion and the level-complete overlay.
  float levelCompleteDelay = 0;
  /// LevelComplete表示秒数: game seconds the level-complete overlay shows before the next level.
  float levelCompleteDuration = 0;
  /// 敗北時の自動リトライまでの時間: game seconds the level-failed overlay shows before the retry.
  float levelFailedDuration = 0;
};

}  // namespace NewGame
