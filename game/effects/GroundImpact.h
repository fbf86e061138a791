#pragma once

#include "engine/scene/Component.h"
#include "game/effects/EffectControl.h"

#include <string>

namespace engine {
class Collider;
struct Collision;
}  // namespace engine

namespace NewGame {

/// A puff of dust from the effect pool where its body strikes something that does not move (the
/// ground, a prop) hard: a knocked soldier thudding down, the hammer's head hitting a rock. It
/// hears the body's solid contacts and, when asked, its trigger volumes' overlaps (the hammer's
/// head is one). Visual only: it changes nothing in the fight.
class GroundImpact : public engine::Component {
  NG_OBJECT(GroundImpact, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("effect", effect);
    v("minimumSpeed", minimumSpeed);
    v("cooldown", cooldown);
    v("fromTriggers", fromTriggers);
  }

  /// The pooled effect shown; none when empty or not in the pool.
  std::string effect = "ImpactDust";
  /// Units per second the body must strike at; a walk or a settling body raises no dust.
  float minimumSpeed = 5;
  /// Game seconds after a puff before this body shows another (one landing touches many times).
  float cooldown = 0.3f;
  /// Also puff where the body's trigger volumes enter something still, at the body's speed. Off for
  /// bodies whose triggers are not what strikes (a soldier's spear tip brushing the lawn).
  bool fromTriggers = false;

  /// Puffs shown so far.
  int shown() const { return shown_; }

  void OnCollision(const engine::Collision& collision) override;
  void OnTrigger(engine::Collider& other) override;

 protected:
  void Start() override;

 private:
  void Show(engine::Vector3 point, engine::Vector3 normal);

  // RUN TIME PROPERTIES FOLLOW
  engine::Ref<EffectControl> effects;
  double lastShown = -1e9;
  int shown_ = 0;
};

}  // namespace NewGame
