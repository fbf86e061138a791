#pragma once

#include "engine/scene/Component.h"
#include "kit/cpitest/AdjustWrapper.h"
#include "kit/cpitest/Analytics.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Vantor::HyperCasual {

/// Runs the marketing-test kit: keeps its own counters and play time on the device,
/// queues the session and level events, and drives the attribution wrapper.
class CpiTestKit : public engine::Component {
  NG_OBJECT(CpiTestKit, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("adjust", adjust);
  }

  enum class State : int32_t { NotStarted = 0, Ready = 1, Released = 2 };

  /// The numbers kept on the device across runs.
  struct SaveData {
    /// Play time counted since the first run, in seconds.
    double totalPlayTime = 0;
    /// Levels completed since the first run; independent of the game's own level index.
    int32_t levelIndex = 0;
  };

  /// The preference key holding SaveData as JSON.
  static constexpr const char* kSaveDataKey = "Vantor.HyperCasual.CpiTestKit.SaveData";

  // CONFIGURATION PROPERTIES FOLLOW

  /// The attribution wrapper beside the kit on its template object; must be set.
  engine::Ref<AdjustWrapper> adjust;

  // OPERATIONS FOLLOW

  /// Called by the game each time a level instance is made, retries included.
  void OnLevelStart();
  /// Called by the game after each completed level; justLooped is true once, when the
  /// level table's last entry is completed on the first pass.
  void OnLevelEnd(bool justLooped);
  /// Hands the analytics queue and the wrapper to the caller; the kit then only keeps
  /// its counters and play time.
  void ReleaseInnerServices(std::unique_ptr<Analytics>& analyticsOut, engine::Ref<AdjustWrapper>& adjustOut);

  State state() const { return state_; }
  const std::optional<SaveData>& saveData() const { return saveData_; }
  const Analytics* analytics() const { return analytics_.get(); }

  /// SaveData as it is stored, and back; parsing throws on text that is not such a record.
  static std::string SaveDataToJson(const SaveData& data);
  static SaveData SaveDataFromJson(const std::string& text);

  void Start() override;
  /// Counts play time and ticks the wrapper and the queue.
  void Update() override;
  void OnPause(bool paused) override;

 private:
  void EnsureStarted();
  /// Puts a negative stored counter back to 0, with a warning.
  static void ResetOutOfRange(SaveData& data, const std::string& storeFile);
  void StartUp();
  void Save();
  void AddLevelEvent(Analytics::EventType type);

  // RUN TIME PROPERTIES FOLLOW
  std::optional<SaveData> saveData_;
  State state_ = State::NotStarted;
  std::unique_ptr<Analytics> analytics_;
};

}  // namespace Vantor::HyperCasual
