#pragma once

#include "engine/physics/Joint.h"

namespace engine {

/// Holds two bodies (or a body and the world) in their relative pose at the time it is built.
class FixedJoint : public Joint {
  NG_OBJECT(FixedJoint, Joint)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
  }
};

}  // namespace engine
