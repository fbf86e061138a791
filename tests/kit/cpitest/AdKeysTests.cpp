/*
 * Checks how AdKeys picks one key set out of several and what its keys return. Instantiate chooses
 * from a list passed by hand or, without an argument, from the sets declared in the program, and
 * the lowest rank wins. With nothing to choose from it logs an error and still returns an object,
 * whose keys are all absent.
 */
#include "kit/cpitest/AdKeys.h"
#include "kit/cpitest/AdKeysCpiTest.h"
#include "tests/kit/cpitest/KitTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

using Vantor::HyperCasual::AdKeys;
using Vantor::HyperCasual::AdKeysCpiTest;

namespace {

// Overrides a single key, enough to tell which of the two sets was chosen.
struct FirstKeys : AdKeys {
  std::optional<std::string> AdjustAppToken() const override { return std::string("first"); }
};
struct SecondKeys : AdKeys {
  std::optional<std::string> AdjustAppToken() const override { return std::string("second"); }
};

// Builds a list entry by hand, so the choice can be tested without depending on the declared sets.
AdKeys::DerivedType Declared(const char* name, int rank, std::function<std::unique_ptr<AdKeys>()> make) {
  return AdKeys::DerivedType{name, rank, std::move(make)};
}

TEST(AdKeys, TheFirstDeclaredKeySetIsChosenAndLaterOnesAreIgnoredWithoutAMessage) {
  testing_support::QuietLog log;
  auto keys = AdKeys::Instantiate({Declared("FirstKeys", 0, [] { return std::make_unique<FirstKeys>(); }),
                                   Declared("SecondKeys", 1, [] { return std::make_unique<SecondKeys>(); })});
  EXPECT_EQ(keys->AdjustAppToken(), "first");
  EXPECT_TRUE(log.Entries().empty());
}

TEST(AdKeys, DeclarationRankNotRegistrationOrderDecides) {
  // Whatever order the static initialisers ran in, the lowest rank comes first.
  const auto& declared = AdKeys::DeclaredKeySets();
  // Two entries are the least that can show an order, and the check also guards the access to the
  // first one.
  ASSERT_GE(declared.size(), 2u);
  EXPECT_EQ(declared[0].name, "ScriptedKeys");
  EXPECT_NE(dynamic_cast<kit_tests::ScriptedKeys*>(AdKeys::Instantiate().get()), nullptr);
  // Neighbours may share a rank, but no entry may have a lower rank than the one before it.
  for (size_t i = 1; i < declared.size(); ++i)
    EXPECT_LE(declared[i - 1].declarationRank, declared[i].declarationRank);
}

TEST(AdKeys, WithNoDerivedKeySetTheErrorNamesAdKeysAndEveryKeyIsAbsent) {
  testing_support::QuietLog log;
  // The typed empty list means that there are no key sets; a call without an argument would use
  // the declared ones.
  auto keys = AdKeys::Instantiate(std::vector<AdKeys::DerivedType>{});
  EXPECT_EQ(log.Messages(engine::LogLevel::Error),
            std::vector<std::string>{"AdKeys の派生クラスが見当たりません。"});
  ASSERT_NE(keys, nullptr);
  for (auto value : {keys->MaxInterstitialAdUnitId(), keys->MaxRewardedAdUnitId(), keys->MaxBannerAdUnitId(),
                     keys->AdjustAppToken(), keys->AdjustEngagementEventToken(), keys->AdjustLevelEndEventToken(),
                     keys->AdjustLevelLoopEventToken(), keys->AdjustLevelStartEventToken(),
                     keys->AdjustPurchaseEventToken(), keys->AdjustSessionStartEventToken()})
    EXPECT_EQ(value, std::nullopt);
}

TEST(AdKeys, TheKitsOwnKeySetHasAPlaceholderAppTokenAndNoUsableEventToken) {
  AdKeysCpiTest keys;
  ASSERT_TRUE(keys.AdjustAppToken());
  // regex_match tests the whole string, so the token must be exactly 16 lowercase letters.
  EXPECT_TRUE(std::regex_match(*keys.AdjustAppToken(), std::regex("[a-z]{16}")));
  // These keys hold a value that is empty, while the two below hold none. The types differ, so a
  // caller has to test for both.
  for (auto value : {keys.MaxInterstitialAdUnitId(), keys.MaxRewardedAdUnitId(), keys.MaxBannerAdUnitId(),
                     keys.AdjustEngagementEventToken(), keys.AdjustLevelEndEventToken(),
                     keys.AdjustLevelLoopEventToken(), keys.AdjustLevelStartEventToken()})
    EXPECT_EQ(value, std::string());
  EXPECT_EQ(keys.AdjustPurchaseEventToken(), std::nullopt);
  EXPECT_EQ(keys.AdjustSessionStartEventToken(), std::nullopt);
}

}  // namespace
