/*
 * Stores each pose relative to its parent and derives the world pose on demand. Setters refuse
 * non-finite values, write the local field and mark this transform and its descendants stale; the
 * next world read rebuilds the cache, bringing the parent's up to date first. World-space setters
 * convert through the parent's pose into local values. Re-parenting also refreshes the active
 * state held by the objects.
 */
#include "engine/scene/Transform.h"

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>

namespace engine {

NG_REGISTER(Transform)

inline bool Transform::Refuses(bool finite, const char* what) {
  if (finite) return false;
  if (!warnedNonFinite_)
    Log::Warning("[Transform] {0}: ignored {1} that is not finite", object().HierarchyPath(), what);
  warnedNonFinite_ = true;
  return true;
}

void Transform::SetLocalPosition(Vector3 p) {
  if (Refuses(IsFinite(p), "a position")) return;
  localPosition_ = p;
  InvalidateWorld();
}
void Transform::SetLocalRotation(Quaternion q) {
  if (Refuses(IsFinite(q), "a rotation")) return;
  localRotation_ = q;
  InvalidateWorld();
}
void Transform::SetLocalScale(Vector3 s) {
  if (Refuses(IsFinite(s), "a scale")) return;
  localScale_ = s;
  InvalidateWorld();
}

void Transform::InvalidateWorld(bool everything) {
  // Returning here also skips the version step: two moves of a clean transform with no world read
  // between them raise poseVersion_ once, since the second finds the flag already set.
  if (worldDirty_ && !everything) return;
  worldDirty_ = true;
  ++poseVersion_;
  for (Transform* child : children_) child->InvalidateWorld(everything);
}

// The same arithmetic as walking up the chain each time, so a cached pose has the same bits.
void Transform::UpdateWorld() const {
  if (parent_) {
    // World() refreshes the parent's cache first, up to the root if needed. For an unrotated
    // parent at x = 10 with scale 2, local x = 3 gives 10 + 2 * 3 = 16.
    const WorldPose& up = parent_->World();
    world_.position = up.position + up.rotation * Vector3::Scale(up.scale, localPosition_);
    world_.rotation = up.rotation * localRotation_;
    world_.scale = Vector3::Scale(up.scale, localScale_);
  } else {
    world_ = {localPosition_, localRotation_, localScale_};
  }
  worldDirty_ = false;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
  return position() + rotation() * Vector3::Scale(lossyScale(), local);
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
  Vector3 scale = lossyScale();
  Vector3 unrotated = Quaternion::Inverse(rotation()) * (world - position());
  // A zero scale axis cannot be undone, so that coordinate becomes 0 rather than infinity or NaN.
  auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {safeDiv(unrotated.x, scale.x), safeDiv(unrotated.y, scale.y), safeDiv(unrotated.z, scale.z)};
}

void Transform::SetPosition(Vector3 p) {
  if (Refuses(IsFinite(p), "a position")) return;
  // The local setter tests the converted value again, since dividing by a tiny parent scale can
  // overflow a finite position.
  SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(Quaternion q) {
  if (Refuses(IsFinite(q), "a rotation")) return;
  SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

// SetPosition then SetRotation, with the parent's pose looked up once and one walk over the children.
void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  bool changed = false;
  if (!Refuses(IsFinite(p), "a position")) {
    Vector3 local = parent_ ? parent_->InverseTransformPoint(p) : p;
    if (!Refuses(IsFinite(local), "a position")) localPosition_ = local, changed = true;
  }
  if (!Refuses(IsFinite(q), "a rotation")) {
    Quaternion local = parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q;
    if (!Refuses(IsFinite(local), "a rotation")) localRotation_ = local, changed = true;
  }
  if (changed) InvalidateWorld();
}

void Transform::LookAt(Vector3 worldTarget, Vector3 worldUp) {
  Vector3 direction = worldTarget - position();
  if (direction.sqrMagnitude() > 0) SetRotation(Quaternion::LookRotation(direction, worldUp));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
  // Read while the old parent is still linked; after the relink these calls would give the pose
  // under the new one.
  Vector3 worldPosition = position();
  Quaternion worldRotation = rotation();
  Vector3 worldScale = lossyScale();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  InvalidateWorld(true);
  if (worldPositionStays) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    Vector3 parentScale = parent_ ? parent_->lossyScale() : Vector3::one();
    // World scale 6 under a parent scale of 2 becomes 3. On a zero axis the world value is kept as
    // the local one.
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
    SetLocalScale({safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                   safeDiv(worldScale.z, parentScale.z)});
  }
  object().UpdateActiveInHierarchy();
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  // Clamped against the list without this transform: moving A in [A, B, C] to 5 leaves [B, C],
  // clamps to 2 and gives [B, C, A].
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

// Each step takes the first direct child with the name and does not backtrack: if two children are
// named Arm and only the second has a Hand, "Arm/Hand" finds nothing. An empty path returns this
// transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty() && current) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* child : current->children_)
      if (child->object().name() == part) {
        next = child;
        break;
      }
    current = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return const_cast<Transform*>(current);
}

}  // namespace engine
