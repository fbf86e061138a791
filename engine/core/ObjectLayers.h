#pragma once

#include <array>
#include <string>
#include <string_view>

namespace engine {

/// The 32 named object layers. Physics reads its collision matrix by these numbers.
class Layers {
 public:
  static constexpr int Count = 32;
  /// The layer's number, or -1 for an unknown name.
  static int NameToLayer(std::string_view name);
  /// The layer's name, empty for an unnamed layer.
  static const std::string& LayerToName(int layer);
  static void SetName(int layer, std::string name);
  /// Back to the built-in names.
  static void Reset();
};

}  // namespace engine
