#pragma once

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/render/Renderer.h"

#include <cstdint>
#include <vector>

namespace engine {

/// A burst of small pieces thrown out each time its object becomes active: sparks, dust, confetti.
/// The pieces fly on the scaled game clock (a hit-stop freezes them too) and take the
/// material's look; when the last one has faded the object deactivates itself, which hands a
/// pooled effect back to its pool. Its random numbers are its own, so showing an effect never
/// changes the game's.
class ParticleSystem : public Renderer {
  NG_OBJECT(ParticleSystem, Renderer)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("count", count);
    v("shape", shape);
    v("lifetime", lifetime);
    v("speed", speed);
    v("spread", spread);
    v("gravity", gravity);
    v("drag", drag);
    v("startSize", startSize);
    v("endSize", endSize);
    v("spin", spin);
    v("colors", colors);
    v("space", space);
    v("screenTop", screenTop);
    v("deactivateWhenDone", deactivateWhenDone);
  }

  enum class Space {
    /// Pieces fly in the world from the object's position.
    World = 0,
    /// Pieces rain over the whole view in front of the camera, in front of the world and behind the interface.
    Screen = 1,
  };

  struct Particle {
    Vector3 position;
    Vector3 velocity;
    Quaternion rotation;
    Vector3 spinAxis;
    Color color;
    float age = 0;
    float life = 1;
  };

  /// Pieces per burst.
  int32_t count = 16;
  PrimitiveShape shape = PrimitiveShape::Sphere;
  /// Seconds a piece lives: between the two values.
  Vector2 lifetime{0.4f, 0.7f};
  /// Units per second at launch: between the two values.
  Vector2 speed{2, 5};
  /// Degrees off the object's up axis a piece may fly; 180 throws all round.
  float spread = 60;
  /// Units per second squared, downwards.
  float gravity = 9.81f;
  /// Fraction of the speed lost per second.
  float drag = 1;
  /// Size of a piece at birth and at death, world units.
  float startSize = 0.15f;
  float endSize = 0;
  /// Degrees per second a piece tumbles.
  float spin = 0;
  /// Each piece takes one of these (the material's colour when empty).
  std::vector<Color> colors;
  Space space = Space::World;
  /// Screen pieces: the share of the screen's height at the top (the interface's top bar) that
  /// they stay hidden in and fade in under, so they seem to fall from behind the bar.
  float screenTop = 0;
  bool deactivateWhenDone = true;

  /// Throws a new burst (running on enabling).
  void Emit();
  /// Moves every piece by `seconds`; the per-frame update runs it with the frame's game time.
  void Simulate(float seconds);
  const std::vector<Particle>& particles() const { return particles_; }
  int aliveCount() const { return alive_; }

 protected:
  void OnEnabled() override;
  void Update() override;

 private:
  // RUN TIME PROPERTIES FOLLOW
  std::vector<Particle> particles_;
  int alive_ = 0;
  Random random_{0};
  uint64_t bursts_ = 0;
};

/// A ribbon left behind a moving object (the hammer's head): points younger than `time` seconds,
/// laid only while the object moves faster than `minimumSpeed`, fading to nothing at the tail.
class TrailRenderer : public Renderer {
  NG_OBJECT(TrailRenderer, Renderer)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("duration", duration);
    v("width", width);
    v("minimumSpeed", minimumSpeed);
  }

  static constexpr int kCapacity = 24;
  struct Point {
    Vector3 position;
    float age = 0;
  };

  /// Seconds a point of the ribbon lasts.
  float duration = 0.25f;
  /// World units across at the head.
  float width = 0.5f;
  /// Units per second below which no new points are laid.
  float minimumSpeed = 4;

  /// Points from the newest; `Points(i)` for i < pointCount().
  int pointCount() const { return count_; }
  const Point& PointAt(int i) const { return points_[static_cast<size_t>((head_ - i + kCapacity) % kCapacity)]; }

 protected:
  void OnEnabled() override;
  void LateUpdate() override;

 private:
  // RUN TIME PROPERTIES FOLLOW
  Point points_[kCapacity];
  int head_ = 0;
  int count_ = 0;
  Vector3 last_;
  bool hasLast_ = false;
};

}  // namespace engine
