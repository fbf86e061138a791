#include "engine/render/ParticleSystem.h"

#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

NG_REGISTER(ParticleSystem)
NG_REGISTER(TrailRenderer)

namespace {

// FNV-1a over the bits of a few values: a burst's seed follows from where and when it happens.
uint64_t Mix(uint64_t hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

}  // namespace

void ParticleSystem::OnEnabled() {
  Renderer::OnEnabled();
  Emit();
}

void ParticleSystem::Emit() {
  // A burst reuses the pieces of the one before; the list only changes when the count does.
  const auto pieces = static_cast<size_t>(std::clamp(count, 0, 4096));
  if (particles_.size() != pieces) particles_.resize(pieces);
  ++bursts_;
  const Vector3 origin = transform().position();
  uint64_t seed = Mix(14695981039346656037ull, &bursts_, sizeof bursts_);
  seed = Mix(seed, &origin, sizeof origin);
  seed = Mix(seed, object().name().data(), object().name().size());
  random_.Seed(seed);

  const Quaternion turn = transform().rotation();
  const float cosSpread = std::cos(std::clamp(spread, 0.0f, 180.0f) * Deg2Rad);
  const Color fallback = color();
  alive_ = static_cast<int>(particles_.size());
  for (Particle& p : particles_) {
    // A direction in the cone about the up axis, even over the cap's area.
    const float z = random_.Range(cosSpread, 1.0f);
    const float around = random_.Range(0.0f, 6.2831853f);
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    const Vector3 direction{r * std::cos(around), z, r * std::sin(around)};
    p.age = 0;
    p.life = std::max(0.01f, random_.Range(lifetime.x, lifetime.y));
    p.rotation = Quaternion::Euler(random_.Range(0.0f, 360.0f), random_.Range(0.0f, 360.0f), 0);
    p.spinAxis = random_.InsideUnitSphere().normalized();
    p.color = colors.empty() ? fallback : colors[static_cast<size_t>(random_.Range(static_cast<int>(colors.size())))];
    if (space == Space::Screen) {
      // Camera-relative: across the view's width, above its top edge, falling.
      p.position = {random_.Range(-1.0f, 1.0f), random_.Range(1.0f, 1.6f), random_.Range(0.0f, 1.0f)};
      p.velocity = {random_.Range(-0.3f, 0.3f), -random_.Range(speed.x, speed.y), 0};
    } else {
      p.position = origin;
      p.velocity = turn * direction * random_.Range(speed.x, speed.y);
    }
  }
}

void ParticleSystem::Update() {
  Simulate(time().deltaTime);
  if (alive_ == 0 && deactivateWhenDone && !particles_.empty()) object().SetActive(false);
}

void ParticleSystem::Simulate(float seconds) {
  if (seconds <= 0) return;
  const float keep = std::max(0.0f, 1 - drag * seconds);
  // Screen pieces fall in view heights per second; a slower pull keeps them in sight.
  const float pull = space == Space::Screen ? gravity * 0.1f : gravity;
  int alive = 0;
  for (Particle& p : particles_) {
    if (p.age >= p.life) continue;
    p.age += seconds;
    p.velocity = p.velocity * keep - Vector3{0, pull * seconds, 0};
    if (space == Space::Screen) p.velocity.x = std::sin(p.age * 3 + p.spinAxis.x * 6) * 0.25f;
    p.position = p.position + p.velocity * seconds;
    if (spin != 0) p.rotation = Quaternion::AngleAxis(spin * seconds, p.spinAxis) * p.rotation;
    if (p.age < p.life) ++alive;
  }
  alive_ = alive;
}

void TrailRenderer::OnEnabled() {
  Renderer::OnEnabled();
  count_ = 0;
  hasLast_ = false;
}

void TrailRenderer::LateUpdate() {
  const float dt = time().deltaTime;
  for (int i = 0; i < count_; ++i) points_[static_cast<size_t>((head_ - i + kCapacity) % kCapacity)].age += dt;
  while (count_ > 0 && PointAt(count_ - 1).age >= duration) --count_;
  const Vector3 now = transform().position();
  const bool fast = hasLast_ && dt > 0 && Vector3::Distance(now, last_) / dt >= minimumSpeed;
  last_ = now;
  hasLast_ = true;
  if (!fast) return;
  head_ = (head_ + 1) % kCapacity;
  points_[static_cast<size_t>(head_)] = {now, 0};
  count_ = std::min(count_ + 1, kCapacity);
}

}  // namespace engine
