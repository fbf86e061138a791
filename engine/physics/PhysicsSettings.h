#pragma once

#include "engine/core/ObjectLayers.h"
#include "engine/data/Asset.h"

#include <array>
#include <cstdint>
#include <string>

namespace engine {

/// The layer names and which layers touch which ("Settings/Physics" in the resources).
class PhysicsSettings : public Asset {
  NG_OBJECT(PhysicsSettings, Asset)
  template <class V>
  void Fields(V& v) {
    v("layerNames", layerNames);
    v("layerCollisionMasks", layerCollisionMasks);
  }

  static constexpr const char* ResourcePath = "Settings/Physics";

  /// Empty names leave the built-in name of that layer.
  std::array<std::string, Layers::Count> layerNames;
  /// Bit b of entry a: layers a and b touch. Both entries must agree; a pair is off when either clears it.
  std::array<uint32_t, Layers::Count> layerCollisionMasks = AllLayers();

  static std::array<uint32_t, Layers::Count> AllLayers() {
    std::array<uint32_t, Layers::Count> masks;
    masks.fill(0xFFFFFFFFu);
    return masks;
  }
};

}  // namespace engine
