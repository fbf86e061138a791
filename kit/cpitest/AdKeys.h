#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Vantor::HyperCasual {

/// A game's identifiers for the attribution service and ad mediation. Each property
/// returns an absent string unless a derived key set overrides it; the wrapper skips
/// events whose token is absent or empty.
class AdKeys {
 public:
  virtual ~AdKeys() = default;

  virtual std::optional<std::string> MaxInterstitialAdUnitId() const { return std::nullopt; }
  virtual std::optional<std::string> MaxRewardedAdUnitId() const { return std::nullopt; }
  virtual std::optional<std::string> MaxBannerAdUnitId() const { return std::nullopt; }
  virtual std::optional<std::string> AdjustAppToken() const { return std::nullopt; }
  virtual std::optional<std::string> AdjustEngagementEventToken() const { return std::nullopt; }
  virtual std::optional<std::string> AdjustLevelEndEventToken() const { return std::nullopt; }
  virtual std::optional<std::string> AdjustLevelLoopEventToken() const { return std::nullopt; }
  virtual std::optional<std::string> AdjustLevelStartEventToken() const { return std::nullopt; }
  virtual std::optional<std::string> AdjustPurchaseEventToken() const { return std::nullopt; }
  virtual std::optional<std::string> AdjustSessionStartEventToken() const { return std::nullopt; }

  /// A derived key-set class as the registry knows it.
  struct DerivedType {
    std::string name;
    /// Position in the order the key sets are declared; lower comes first.
    int declarationRank = 0;
    std::function<std::unique_ptr<AdKeys>()> make;
  };

  /// A new instance of the first derived key set in declaration order, or of AdKeys
  /// itself (with an error line) when no key set is declared.
  static std::unique_ptr<AdKeys> Instantiate();
  /// The same choice over the given declarations.
  static std::unique_ptr<AdKeys> Instantiate(const std::vector<DerivedType>& declared);

  /// Every declared key set, in declaration order.
  static const std::vector<DerivedType>& DeclaredKeySets();
  /// Adds a key set; see NG_DECLARE_KEY_SET.
  static void Declare(DerivedType type);

 private:
  template <class T>
  static std::unique_ptr<T> InstantiateDerivative(const std::vector<DerivedType>& declared, const char* baseName);
};

template <class T>
struct KeySetDeclaration {
  KeySetDeclaration(const char* name, int declarationRank) {
    AdKeys::Declare({name, declarationRank, [] { return std::unique_ptr<AdKeys>(new T()); }});
  }
};

}  // namespace Vantor::HyperCasual

#define NG_KEY_SET_CONCAT2(a, b) a##b
#define NG_KEY_SET_CONCAT(a, b) NG_KEY_SET_CONCAT2(a, b)
/// Declares a key set for AdKeys::Instantiate. The rank fixes the declaration order, so
/// the choice never depends on the order in which the linker runs static initialisers.
#define NG_DECLARE_KEY_SET(Type, rank)                                                \
  static const ::Vantor::HyperCasual::KeySetDeclaration<Type> NG_KEY_SET_CONCAT(ngKeySet_, \
                                                                                 __LINE__)(#Type, rank);
