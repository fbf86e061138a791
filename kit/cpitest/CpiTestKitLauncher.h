#pragma once

#include "engine/scene/Component.h"

namespace Vantor::HyperCasual {

/// Puts a kit into a scene that has none, copied from the kit's template object.
class CpiTestKitLauncher : public engine::Component {
  NG_OBJECT(CpiTestKitLauncher, engine::Component)

  /// Resource path of the kit's template object.
  static constexpr const char* kKitTemplatePath = "Vantor/HyperCasual/Prefabs/CpiKit";

  void Start() override;
};

}  // namespace Vantor::HyperCasual
