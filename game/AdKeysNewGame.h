#pragma once

#include "engine/data/Asset.h"
#include "kit/cpitest/AdKeys.h"

#include <memory>
#include <string>

namespace NewGame {

/// This game's identifiers, kept as a setting in the resources rather than in the code.
class AdKeysNewGameSetting : public engine::Asset {
  NG_OBJECT(AdKeysNewGameSetting, engine::Asset)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("maxInterstitialAdUnitId", maxInterstitialAdUnitId);
    v("maxRewardedAdUnitId", maxRewardedAdUnitId);
    v("maxBannerAdUnitId", maxBannerAdUnitId);
    v("adjustAppToken", adjustAppToken);
    v("adjustEngagementEventToken", adjustEngagementEventToken);
    v("adjustLevelEndEventToken", adjustLevelEndEventToken);
    v("adjustLevelLoopEventToken", adjustLevelLoopEventToken);
    v("adjustSessionStartEventToken", adjustSessionStartEventToken);
  }

  std::string maxInterstitialAdUnitId;
  std::string maxRewardedAdUnitId;
  std::string maxBannerAdUnitId;
  std::string adjustAppToken;
  std::string adjustEngagementEventToken;
  std::string adjustLevelEndEventToken;
  std::string adjustLevelLoopEventToken;
  std::string adjustSessionStartEventToken;
};

/// The key set of this game. The level-start and purchase tokens are not overridden,
/// so those events never reach the attribution service.
class AdKeysNewGame : public Vantor::HyperCasual::AdKeys {
 public:
  /// The setting's resource path.
  static constexpr const char* kSettingPath = "Settings/AdKeysNewGame";

  /// Reads the setting through the running engine; without it every key is empty.
  AdKeysNewGame();

  std::optional<std::string> MaxInterstitialAdUnitId() const override { return setting_->maxInterstitialAdUnitId; }
  std::optional<std::string> MaxRewardedAdUnitId() const override { return setting_->maxRewardedAdUnitId; }
  std::optional<std::string> MaxBannerAdUnitId() const override { return setting_->maxBannerAdUnitId; }
  std::optional<std::string> AdjustAppToken() const override { return setting_->adjustAppToken; }
  std::optional<std::string> AdjustEngagementEventToken() const override {
    return setting_->adjustEngagementEventToken;
  }
  std::optional<std::string> AdjustLevelEndEventToken() const override { return setting_->adjustLevelEndEventToken; }
  std::optional<std::string> AdjustLevelLoopEventToken() const override {
    return setting_->adjustLevelLoopEventToken;
  }
  std::optional<std::string> AdjustSessionStartEventToken() const override {
    return setting_->adjustSessionStartEventToken;
  }

 private:
  std::shared_ptr<const AdKeysNewGameSetting> setting_;
};

}  // namespace NewGame
