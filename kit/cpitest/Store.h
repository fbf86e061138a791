#pragma once

#include <optional>
#include <string>

namespace Vantor::HyperCasual::Store {

/// A store product as a purchase event reports it.
struct Item {
  Item(std::string itemId, bool isConsumable) : id(std::move(itemId)), consumable(isConsumable) {}

  std::string id;
  bool consumable = false;
  std::optional<std::string> title;
  /// The price as the store displays it.
  std::optional<std::string> priceString;
  /// The price in the local currency; a binary float, shown with the fewest digits that read back.
  double localizedPrice = 0;
  std::optional<std::string> currencyCode;
};

}  // namespace Vantor::HyperCasual::Store
