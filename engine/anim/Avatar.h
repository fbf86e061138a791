#pragma once

#include "engine/data/Asset.h"

#include <string>
#include <vector>

namespace engine {

/// A skeleton's description for an Animator: the paths of its bones below the animator's object
/// ("Hips", "Hips/Spine"). Only listed bones are animated.
class Avatar : public Asset {
  NG_OBJECT(Avatar, Asset)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("bones", bones);
  }
  void OnLoaded() override;

  bool HasBone(const std::string& path) const;
  /// An avatar without bones animates nothing.
  bool isValid() const { return !bones.empty(); }

  std::vector<std::string> bones;
};

}  // namespace engine
