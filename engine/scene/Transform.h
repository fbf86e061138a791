#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

#include <string_view>
#include <vector>

namespace engine {

/// Position, rotation and scale of a scene object relative to its parent, and the hierarchy.
/// The pose is saved with the object itself, not as component fields.
class Transform : public Component {
  NG_OBJECT(Transform, Component)

  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  void SetLocalPosition(Vector3 p);
  void SetLocalRotation(Quaternion q);
  void SetLocalScale(Vector3 s);

  /// World space, cached until this transform or an ancestor changes.
  Vector3 position() const { return World().position; }
  Quaternion rotation() const { return World().rotation; }
  Vector3 lossyScale() const { return World().scale; }
  /// Changes whenever the world pose may have changed (a local change here or above), so a
  /// reader can tell a move from a steady pose without comparing poses.
  uint64_t poseVersion() const { return poseVersion_; }
  void SetPosition(Vector3 p);
  void SetRotation(Quaternion q);
  void SetPositionAndRotation(Vector3 p, Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }

  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;
  Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }
  Vector3 TransformVector(Vector3 local) const { return rotation() * Vector3::Scale(lossyScale(), local); }
  void Translate(Vector3 worldDelta) { SetPosition(position() + worldDelta); }
  void LookAt(Vector3 worldTarget, Vector3 worldUp = Vector3::up());

  Transform* parent() const { return parent_; }
  /// Re-parents; keeps the world pose when asked, else keeps the local values.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const { return children_.at(static_cast<size_t>(index)); }
  void SetSiblingIndex(int index);
  Transform* root();
  bool IsChildOf(const Transform& ancestor) const;
  /// A descendant by a path of names separated by '/', or null.
  Transform* Find(std::string_view path) const;

 private:
  friend class SceneObject;
  friend class Scene;

  struct WorldPose {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
  };
  const WorldPose& World() const {
    if (worldDirty_) UpdateWorld();
    return world_;
  }
  void UpdateWorld() const;
  /// Marks this transform and its descendants stale. A clean transform has clean ancestors, so
  /// the walk stops at one already stale; `everything` walks on regardless (after a re-link).
  void InvalidateWorld(bool everything = false);
  /// One warning per transform for refused non-finite values.
  bool Refuses(bool finite, const char* what);

  bool warnedNonFinite_ = false;  // in the component's tail
  // Past the component's own cache line, one line holds what reading a pose needs (the version,
  // the parent, the cached world pose and its flag) and the next what writing one needs.
  uint64_t poseVersion_ = 0;
  Transform* parent_ = nullptr;
  mutable WorldPose world_;
  mutable bool worldDirty_ = true;
  std::vector<Transform*> children_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();
};
// Whole cache lines, so each transform in a slab starts on a line and the lines hold the groups above.
static_assert(sizeof(Transform) % 64 == 0);

}  // na