/*
 * Checks how the ad keys reach the game: which key set the factory picks, whether the keys read
 * from the settings file have the expected shape, and what happens when that file is absent. Each
 * test starts an engine before making the keys, and the last one gives it an empty resource folder
 * instead.
 */
#include "game/AdKeysNewGame.h"

#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

using Vantor::HyperCasual::AdKeys;

namespace {

// An absent value does not match, and regex_match has to cover the whole string, so "{12}" means
// exactly twelve characters rather than at least twelve.
bool Matches(const std::optional<std::string>& value, const char* pattern) {
  return value && std::regex_match(*value, std::regex(pattern));
}

TEST(AdKeysNewGame, InstantiatePicksTheGamesKeySetOverTheKitsOwn) {
  testing_support::QuietLog log;
  testing_support::TestEngine t;
  // With a single declared set there would be no choice to test.
  ASSERT_GE(AdKeys::DeclaredKeySets().size(), 2u);
  auto keys = AdKeys::Instantiate();
  EXPECT_NE(dynamic_cast<NewGame::AdKeysNewGame*>(keys.get()), nullptr);
  EXPECT_TRUE(log.Entries().empty());
}

TEST(AdKeysNewGame, KeysComeFromTheSettingInTheShapesTheServiceIssues) {
  testing_support::QuietLog log;
  testing_support::TestEngine t;
  NewGame::AdKeysNewGame keys;
  EXPECT_TRUE(Matches(keys.AdjustAppToken(), "[a-z0-9]{12}"));
  for (auto token : {keys.AdjustEngagementEventToken(), keys.AdjustLevelEndEventToken(),
                     keys.AdjustLevelLoopEventToken(), keys.AdjustSessionStartEventToken()})
    EXPECT_TRUE(Matches(token, "[a-z0-9]{6}"));
  for (auto id : {keys.MaxInterstitialAdUnitId(), keys.MaxRewardedAdUnitId(), keys.MaxBannerAdUnitId()})
    EXPECT_EQ(id, std::string());
  // Not overridden: these events never reach the service.
  EXPECT_EQ(keys.AdjustLevelStartEventToken(), std::nullopt);
  // Equal to nullopt means there is no value at all, which is not the same as holding an empty
  // string.
  EXPECT_EQ(keys.AdjustPurchaseEventToken(), std::nullopt);
}

TEST(AdKeysNewGame, AMissingSettingIsReportedByPathAndLeavesEveryKeyEmpty) {
  testing_support::QuietLog log;
  testing_support::TempDir emptyResources;
  testing_support::TestEngine t(1.0 / 60.0, emptyResources.path());
  NewGame::AdKeysNewGame keys;
  // The warning is already logged once the object is constructed, before a key is asked for.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "Settings/AdKeysNewGame.json"));
  EXPECT_EQ(keys.AdjustAppToken(), std::string());
  EXPECT_EQ(keys.AdjustSessionStartEventToken(), std::string());
}

}  // namespace
