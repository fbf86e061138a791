#pragma once

#include "engine/camera/TargetGroup.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace NewGame {

/// Keeps the camera from framing the fallen: every `checkInterval` seconds of game time it removes
/// the dead fighters from the camera rig's target group. The player's rider always stays.
class TargetGroupManager : public engine::Component {
  NG_OBJECT(TargetGroupManager, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("targetGroup", targetGroup);
    v("checkInterval", checkInterval);
  }

  void Start() override;

  // CONFIGURATION PROPERTIES FOLLOW
  /// The group to clean; the one on this object when not set.
  engine::Ref<engine::TargetGroup> targetGroup;
  /// Seconds of game time between two checks.
  float checkInterval = 0.5f;

 private:
  engine::Routine CheckLoop();
  void CheckAndRemoveDeadTargets();
};

}  // namespace NewGame
