#pragma once

#include "engine/render/Renderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"
#include "game/effects/EffectControl.h"

#include <string>

namespace NewGame {

/// Swings a horse model's legs from the way its body moves (not simulated): the legs cycle with the
/// ground covered and swing wider the faster it goes; each landing of a hop kicks up dust from the
/// effect pool. Visual only: it reads the body and writes the skin.
class GallopLegs : public engine::Component {
  NG_OBJECT(GallopLegs, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("skin", skin);
    v("body", body);
    v("strideLength", strideLength);
    v("fullSwingSpeed", fullSwingSpeed);
    v("hopHeight", hopHeight);
    v("dustEffect", dustEffect);
  }

  engine::Ref<engine::SkinnedMeshRenderer> skin;
  /// The body whose motion drives the legs (the horse's chest).
  engine::Ref<engine::Transform> body;
  /// World units covered in one whole leg cycle.
  float strideLength = 2.4f;
  /// Units per second at which the legs swing their full width.
  float fullSwingSpeed = 3;
  /// Units above its resting height at which the body counts as off the ground.
  float hopHeight = 0.25f;
  /// The pooled effect shown where a hop lands; none when empty or not in the pool.
  std::string dustEffect = "HoofDust";

  bool airborne() const { return inAir; }

 protected:
  void Start() override;
  void Update() override;

 private:
  // RUN TIME PROPERTIES FOLLOW
  engine::Ref<EffectControl> effects;
  engine::Vector3 last;
  float restHeight = 0;
  bool inAir = false;
  bool started = false;
};

}  // namespace NewGame
