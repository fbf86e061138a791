#include "engine/camera/CameraRig.h"

#include "engine/data/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

NG_REGISTER(CameraRig)

Camera* CameraRig::ResolveCamera() const {
  if (Camera* c = camera.get()) return c;
  return Camera::main(scene());
}

Transform& CameraRig::Carrier(Camera& camera) {
  Transform& own = camera.transform();
  return own.parent() ? *own.parent() : own;
}

namespace {

// The view's half extents on the unit-depth image plane, and how much a sphere's radius grows
// against each pair of sides.
struct ViewShape {
  float tan[2];
  float grow[2];
  explicit ViewShape(const Camera& camera) {
    tan[1] = std::tan(camera.fieldOfView() * 0.5f * Deg2Rad);
    tan[0] = tan[1] * camera.aspect();
    // A sphere stays inside a frustum side when its centre keeps r * sqrt(1 + tan^2) from it.
    for (int k = 0; k < 2; ++k) grow[k] = std::sqrt(1 + tan[k] * tan[k]);
  }
};

// Along one screen axis, with the focus seen at camera-local offset c and depth s: every member
// stays inside while c >= -tan * s + low and c <= tan * s + high; the focus stays in its area
// while c lies in [from * s, to * s].
struct Axis {
  float tan = 1, from = 0, to = 0, prefer = 0;
  float low = -std::numeric_limits<float>::infinity();
  float high = std::numeric_limits<float>::infinity();

  void Add(float q, float qz, float r, float grow) {
    low = std::max(low, r * grow - q - tan * qz);
    high = std::min(high, tan * qz - r * grow - q);
  }
  // The least depth at which some offset satisfies everything; the limits loosen as s grows.
  float LeastDepth() const {
    float s = 0;
    if (std::isfinite(low) && std::isfinite(high)) s = std::max(s, (low - high) / (2 * tan));
    if (std::isfinite(low)) s = std::max(s, low / (to + tan));
    if (std::isfinite(high)) s = std::max(s, -high / (tan - from));
    return s;
  }
  // The offset at depth s nearest the focus's own place.
  float Offset(float s) const {
    const float lo = std::max(-tan * s + low, from * s), hi = std::min(tan * s + high, to * s);
    if (lo > hi) return 0.5f * (lo + hi);
    return std::clamp(prefer * s, lo, hi);
  }
};

// The focus's place and area on one axis, from a screen share (0 to 1) and its slack.
Axis MakeAxis(float tan, float place, float slack) {
  Axis a;
  a.tan = tan;
  place = std::clamp(place, 0.05f, 0.95f);
  slack = std::max(0.0f, slack);
  a.prefer = (2 * place - 1) * tan;
  a.from = (2 * std::max(place - slack, 0.05f) - 1) * tan;
  a.to = (2 * std::min(place + slack, 0.95f) - 1) * tan;
  return a;
}

// The focus's preferred place moved away from a direction (-1 to 1 on this axis) by its slack.
Axis Lean(Axis a, float place, float slack, float direction) {
  a.prefer = (2 * (std::clamp(place, 0.05f, 0.95f) - direction * std::max(0.0f, slack)) - 1) * a.tan;
  return a;
}

}  // namespace

float CameraRig::FarthestDepth(const Camera& camera) const {
  if (!focus || focusSize <= 0 || minimumFocusShare <= 0) return std::numeric_limits<float>::infinity();
  // The screen shows 2 * s * tanV of height at the focus's depth.
  const float tanV = ViewShape(camera).tan[1];
  return std::max(focusSize / (2 * tanV * minimumFocusShare), minimumDistance);
}

bool CameraRig::DesiredPosition(Vector3& position) const {
  Camera* cam = ResolveCamera();
  TargetGroup* group = targetGroup.get();
  if (!cam || !group) return false;
  Vector3 center;
  float radius = 0;
  if (!group->BoundingSphere(center, radius)) return false;

  const Transform* held = focus.get();
  const Vector3 anchor = held ? held->position() : center;
  const Quaternion turn = cam->transform().rotation();
  const Quaternion inverse = Quaternion::Inverse(turn);
  const ViewShape view(*cam);
  // Without a focus the group's centre is held in the middle of the screen.
  Axis axes[2] = {MakeAxis(view.tan[0], 0.5f, held ? focusSlack.x : 0),
                  MakeAxis(view.tan[1], held ? focusScreenHeight : 0.5f, held ? focusSlack.y : 0)};

  order_.clear();
  for (const auto& m : group->members) {
    const Transform* t = m.target.get();
    if (!t || m.weight <= 0) continue;
    order_.emplace_back((t->position() - anchor).sqrMagnitude(), &m);
  }
  // The nearest first: when not all fit, those are the ones the player is about to meet.
  std::sort(order_.begin(), order_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  const float farthest = FarthestDepth(*cam);
  float depth = minimumDistance;
  bool leftOut = false;
  int framed = 0;
  Vector3 nearestLeftOut;
  for (const auto& [distance, m] : order_) {
    const Vector3 q = inverse * (m->target->position() - anchor);
    const float r = m->radius * (1 + margin);
    Axis tried[2] = {axes[0], axes[1]};
    tried[0].Add(q.x, q.z, r, view.grow[0]);
    tried[1].Add(q.y, q.z, r, view.grow[1]);
    const float needed = std::max({minimumDistance, tried[0].LeastDepth(), tried[1].LeastDepth()});
    if (needed > farthest * 1.0001f) {
      if (!leftOut) nearestLeftOut = q;
      leftOut = true;
      continue;
    }
    axes[0] = tried[0];
    axes[1] = tried[1];
    depth = std::max(depth, needed);
    ++framed;
  }
  if (held && !leftOut && framed > 1) {
    // Everyone fits: within its area the focus moves away from its place by as much as the
    // group's middle lies off it, so a fight behind or beside the rider is not pressed to an edge.
    for (Axis& a : axes) a.prefer = std::clamp(a.prefer + 0.5f * (a.low + a.high) / depth, a.from, a.to);
  } else if (leftOut) {
    // Someone is out of view: stand as far back as the focus allows, and lean the view towards
    // the nearest of them, so the way there shows.
    depth = farthest;
    const float across = std::sqrt(nearestLeftOut.x * nearestLeftOut.x + nearestLeftOut.y * nearestLeftOut.y);
    if (held && across > 1e-4f) {
      axes[0] = Lean(axes[0], 0.5f, focusSlack.x, nearestLeftOut.x / across);
      axes[1] = Lean(axes[1], focusScreenHeight, focusSlack.y, nearestLeftOut.y / across);
    }
  }
  position = anchor - turn * Vector3{axes[0].Offset(depth), axes[1].Offset(depth), depth};
  return true;
}

Vector3 CameraRig::HoldFocus(const Camera& camera, Vector3 position) const {
  const Transform* held = focus.get();
  if (!held) return position;
  const Vector3 anchor = held->position();
  const Quaternion turn = camera.transform().rotation();
  const ViewShape view(camera);
  const Axis x = MakeAxis(view.tan[0], 0.5f, focusSlack.x), y = MakeAxis(view.tan[1], focusScreenHeight, focusSlack.y);
  Vector3 seen = Quaternion::Inverse(turn) * (anchor - position);
  const Vector3 before = seen;
  if (seen.z <= 0) seen.z = minimumDistance;  // behind the camera: nothing sensible to keep
  seen.z = std::min(seen.z, FarthestDepth(camera));
  seen.x = std::clamp(seen.x, x.from * seen.z, x.to * seen.z);
  seen.y = std::clamp(seen.y, y.from * seen.z, y.to * seen.z);
  if (seen.x == before.x && seen.y == before.y && seen.z == before.z) return position;
  return anchor - turn * seen;
}

void CameraRig::Snap() {
  Vector3 target;
  if (Camera* cam = ResolveCamera(); cam && DesiredPosition(target)) {
    Carrier(*cam).SetPosition(target);
    current_ = target;
    hasCurrent_ = true;
    velocity_ = Vector3::zero();
    depthVelocity_ = 0;
    if (const Transform* held = focus.get())
      depth_ = (Quaternion::Inverse(cam->transform().rotation()) * (held->position() - target)).z;
  }
}

void CameraRig::LateUpdate() {
  Camera* cam = ResolveCamera();
  Vector3 target;
  if (!cam || !DesiredPosition(target)) return;
  Transform& carrier = Carrier(*cam);
  // The glide keeps its own position: whatever else nudges the carrier during the frame (the shell's
  // camera control holding it) neither slows the glide nor lasts past this frame.
  if (!hasCurrent_) current_ = carrier.position();
  const bool first = !hasCurrent_;
  hasCurrent_ = true;
  const float dt = time().deltaTime;
  Vector3 next = SmoothDamp(current_, target, velocity_, smoothTime, dt);
  if (const Transform* held = focus.get(); held && zoomInTime > smoothTime && !first) {
    // The glide may come in no faster than the slow approach allows: slid back along the line to
    // the focus, which keeps the focus where the glide put it on the screen.
    const Quaternion turn = cam->transform().rotation();
    const Quaternion inverse = Quaternion::Inverse(turn);
    const Vector3 seen = inverse * (held->position() - next);
    const float wanted = (inverse * (held->position() - target)).z;
    const float slow = SmoothDamp(depth_, wanted, depthVelocity_, zoomInTime, dt);
    if (seen.z > 1e-3f && slow > seen.z) {
      next = held->position() - turn * (seen * (slow / seen.z));
    } else {
      depthVelocity_ = 0;  // backing away or steady: the quick glide leads
    }
  }
  current_ = HoldFocus(*cam, next);
  if (const Transform* held = focus.get())
    depth_ = (Quaternion::Inverse(cam->transform().rotation()) * (held->position() - current_)).z;
  carrier.SetPosition(current_);
}

}  // namespace engine
