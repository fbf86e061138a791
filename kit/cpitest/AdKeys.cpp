/*
 * Keeps the declared key sets sorted by rank and creates the one the game uses. Static
 * KeySetDeclaration objects fill the registry through Declare, and Instantiate later takes the
 * first entry that has a factory.
 */
#include "kit/cpitest/AdKeys.h"

#include "engine/core/Log.h"

#include <algorithm>

namespace Vantor::HyperCasual {
namespace {

// The function-local static is built on first use, so declarations may arrive from static
// initialisers in any order.
std::vector<AdKeys::DerivedType>& Registry() {
  static std::vector<AdKeys::DerivedType> registry;
  return registry;
}

}  // namespace

const std::vector<AdKeys::DerivedType>& AdKeys::DeclaredKeySets() { return Registry(); }

void AdKeys::Declare(DerivedType type) {
  auto& registry = Registry();
  // Inserting after equal ranks keeps those in arrival order.
  auto after = std::upper_bound(registry.begin(), registry.end(), type.declarationRank,
                                [](int rank, const DerivedType& t) { return rank < t.declarationRank; });
  registry.insert(after, std::move(type));
}

std::unique_ptr<AdKeys> AdKeys::Instantiate() { return Instantiate(DeclaredKeySets()); }

std::unique_ptr<AdKeys> AdKeys::Instantiate(const std::vector<DerivedType>& declared) {
  return InstantiateDerivative<AdKeys>(declared, "AdKeys");
}

template <class T>
std::unique_ptr<T> AdKeys::InstantiateDerivative(const std::vector<DerivedType>& declared, const char* baseName) {
  // The registry holds only derived types; the first one wins and later ones are ignored.
  for (const auto& type : declared)
    if (type.make) return type.make();
  engine::Log::Error(fmt::format("{} の派生クラスが見当たりません。", baseName));
  // The caller still gets a usable object, whose identifiers are absent.
  return std::make_unique<T>();
}

}  // namespace Vantor::HyperCasual
