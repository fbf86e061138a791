#pragma once

#include "kit/cpitest/AdKeys.h"

namespace Vantor::HyperCasual {

/// The kit's own key set: a placeholder app token and empty event tokens, so a build
/// carrying only this set reports nothing that counts.
class AdKeysCpiTest : public AdKeys {
 public:
  std::optional<std::string> MaxInterstitialAdUnitId() const override { return std::string(); }
  std::optional<std::string> MaxRewardedAdUnitId() const override { return std::string(); }
  std::optional<std::string> MaxBannerAdUnitId() const override { return std::string(); }
  /// Not a valid token: 16 lowercase letters that only hold the place.
  std::optional<std::string> AdjustAppToken() const override { return std::string("placeholdertoken"); }
  std::optional<std::string> AdjustEngagementEventToken() const override { return std::string(); }
  std::optional<std::string> AdjustLevelEndEventToken() const override { return std::string(); }
  std::optional<std::string> AdjustLevelLoopEventToken() const override { return std::string(); }
  std::optional<std::string> AdjustLevelStartEventToken() const override { return std::string(); }
};

}  // namespace Vantor::HyperCasual
