#pragma once

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

#include <vector>

namespace engine {

/// A set of transforms the camera rig keeps in frame.
class TargetGroup : public Component {
  NG_OBJECT(TargetGroup, Component)

  struct Member {
    Ref<Transform> target;
    /// How much the member pulls the framing centre; 0 leaves it out.
    float weight = 1;
    /// World units around the member's position that stay in view.
    float radius = 1;
    template <class V>
    void Fields(V& v) {
      v("target", target);
      v("weight", weight);
      v("radius", radius);
    }
  };

  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("members", members);
  }

  std::vector<Member> members;

  void AddMember(Transform* target, float weight, float radius);
  /// Removes the first member for this transform; nothing when there is none.
  void RemoveMember(const Transform* target);
  /// The index of the member for this transform, or -1.
  int FindMember(const Transform* target) const;
  /// True when no member with weight and a live transform remains.
  bool IsEmpty() const;

  /// The weighted centre and a radius that holds every member's sphere, world space.
  /// False when the group is empty.
  bool BoundingSphere(Vector3& center, float& radius) const;
};

}  // namespace engine
