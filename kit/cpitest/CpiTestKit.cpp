#include "kit/cpitest/CpiTestKit.h"

#include "engine/app/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/data/TypeRegistry.h"
#include "kit/cpitest/OutboxFirebaseWrapper.h"
#include "services/analytics/AnalyticsService.h"

#include <algorithm>
#include <limits>

namespace Vantor::HyperCasual {

NG_REGISTER(CpiTestKit)

std::string CpiTestKit::SaveDataToJson(const SaveData& data) {
  engine::Json json = engine::Json::object();
  json["totalPlayTime"] = data.totalPlayTime;
  json["levelIndex"] = data.levelIndex;
  return json.dump();
}

CpiTestKit::SaveData CpiTestKit::SaveDataFromJson(const std::string& text) {
  const engine::Json json = engine::Json::parse(text);
  if (!json.is_object()) throw std::runtime_error("expected a JSON object, found " + json.dump());
  // Members that are missing keep their defaults, as for any stored record.
  SaveData data;
  if (auto it = json.find("totalPlayTime"); it != json.end()) {
    if (!it->is_number()) throw std::runtime_error("\"totalPlayTime\" is not a number: " + it->dump());
    data.totalPlayTime = it->get<double>();
  }
  if (auto it = json.find("levelIndex"); it != json.end()) {
    // Checked by the stored sign: a large unsigned value read as int64_t would wrap to a small one.
    const bool fits =
        it->is_number_unsigned()
            ? it->get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
            : it->is_number_integer() && it->get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                  it->get<int64_t>() <= std::numeric_limits<int32_t>::max();
    if (!fits)
      throw std::runtime_error("\"levelIndex\" is not a 32-bit integer: " + it->dump());
    data.levelIndex = it->get<int32_t>();
  }
  return data;
}

void CpiTestKit::Start() { EnsureStarted(); }

void CpiTestKit::ResetOutOfRange(SaveData& data, const std::string& storeFile) {
  // Counters only grow from zero, so a negative one was damaged outside the game.
  if (data.levelIndex < 0) {
    engine::Log::Warning(fmt::format("[CpiTestKit] The stored \"levelIndex\" {} in \"{}\" of {} is negative; "
                                     "it starts again from 0",
                                     data.levelIndex, kSaveDataKey, storeFile));
    data.levelIndex = 0;
  }
  if (data.totalPlayTime < 0) {
    engine::Log::Warning(fmt::format("[CpiTestKit] The stored \"totalPlayTime\" {} in \"{}\" of {} is negative; "
                                     "it starts again from 0",
                                     data.totalPlayTime, kSaveDataKey, storeFile));
    data.totalPlayTime = 0;
  }
}

void CpiTestKit::EnsureStarted() {
  if (state_ == State::NotStarted) StartUp();
}

void CpiTestKit::StartUp() {
  if (state_ != State::NotStarted) return;
  engine::Preferences& preferences = engine().preferences();
  const std::string stored = preferences.GetString(kSaveDataKey, "");
  if (!stored.empty()) {
    try {
      engine::Log::Info(stored);
      saveData_ = SaveDataFromJson(stored);
      ResetOutOfRange(*saveData_, preferences.file().string());
    } catch (const std::exception& error) {
      engine::Log::Exception(fmt::format("[CpiTestKit] The stored record \"{}\" in {} could not be read ({}); "
                                         "starting again from zeros",
                                         kSaveDataKey, preferences.file().string(), error.what()));
    }
  }
  const bool firstOpen = !saveData_;
  if (firstOpen) {
    saveData_ = SaveData{};
    Save();
  }
  state_ = State::Ready;
  analytics_ = std::make_unique<Analytics>(*adjust);
  // The local back end opens its file before the next updates; until then the queue holds the events.
  if (auto store = scene().System<services::AnalyticsService>().store())
    analytics_->SetFirebase(std::make_shared<OutboxFirebaseWrapper>(std::move(store)));
  analytics_->Initialize(firstOpen);
  adjust->ManualStart();
}

void CpiTestKit::Save() {
  if (!saveData_) return;
  engine::Preferences& preferences = engine().preferences();
  preferences.SetString(kSaveDataKey, SaveDataToJson(*saveData_));
  preferences.Save();
}

void CpiTestKit::AddLevelEvent(Analytics::EventType type) {
  analytics_->AddEvent(type, std::nullopt,
                       Analytics::MakeParams({Analytics::Param("level_index", saveData_->levelIndex),
                                              Analytics::Param("total_play_time", saveData_->totalPlayTime)}));
}

void CpiTestKit::OnLevelStart() {
  // The game loop relies on this never failing; a fault is logged here instead.
  try {
    EnsureStarted();
    if (adjust) adjust->OnLevelStart();
    if (analytics_) AddLevelEvent(Analytics::EventType::LevelStart);
    Save();
  } catch (const std::exception& error) {
    engine::Log::Exception(error);
  }
}

void CpiTestKit::OnLevelEnd(bool justLooped) {
  try {
    EnsureStarted();
    if (adjust) adjust->OnLevelEnd(justLooped);
    // Reported before the counter advances: the same index the level's start reported.
    if (analytics_) AddLevelEvent(Analytics::EventType::LevelEnd);
    // Held at the largest count rather than wrapping below zero.
    if (saveData_ && saveData_->levelIndex < std::numeric_limits<int32_t>::max()) saveData_->levelIndex += 1;
    Save();
  } catch (const std::exception& error) {
    engine::Log::Exception(error);
  }
  // The program's --levels N ends a run after N of these notifications.
  engine().Notify("LevelEnd");
}

void CpiTestKit::ReleaseInnerServices(std::unique_ptr<Analytics>& analyticsOut,
                                      engine::Ref<AdjustWrapper>& adjustOut) {
  EnsureStarted();
  adjustOut = adjust;
  adjust = nullptr;
  analyticsOut = std::move(analytics_);
  state_ = State::Released;
}

void CpiTestKit::Update() {
  if (saveData_)
    saveData_->totalPlayTime += static_cast<double>(std::min(time().unscaledDeltaTime, time().maximumDeltaTime));
  if (adjust) adjust->ManualUpdate();
  if (analytics_) analytics_->ManualUpdate();
}

void CpiTestKit::OnPause(bool paused) { Save(); }

}  // namespace Vantor::HyperCasual
