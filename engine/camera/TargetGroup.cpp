/*
 * Keeps a list of weighted transforms without duplicates and reduces those with a live target and
 * positive weight to one sphere for framing.
 */
#include "engine/camera/TargetGroup.h"

#include "engine/data/TypeRegistry.h"

#include <algorithm>

namespace engine {

NG_REGISTER(TargetGroup)

void TargetGroup::AddMember(Transform* target, float weight, float radius) {
  // A transform already listed keeps its old weight and radius; remove it first to change them
  // through here.
  if (!target || FindMember(target) >= 0) return;
  members.push_back({target, std::max(0.0f, weight), std::max(0.0f, radius)});
}

void TargetGroup::RemoveMember(const Transform* target) {
  int index = FindMember(target);
  if (index >= 0) members.erase(members.begin() + index);
}

int TargetGroup::FindMember(const Transform* target) const {
  for (size_t i = 0; i < members.size(); ++i)
    if (members[i].target.get() == target) return static_cast<int>(i);
  return -1;
}

bool TargetGroup::IsEmpty() const {
  return std::none_of(members.begin(), members.end(), [](const Member& m) { return m.target && m.weight > 0; });
}

bool TargetGroup::BoundingSphere(Vector3& center, float& radius) const {
  Vector3 sum;
  float total = 0;
  for (auto& m : members)
    if (Transform* t = m.target.get(); t && m.weight > 0) {
      sum = sum + t->position() * m.weight;
      total += m.weight;
    }
  if (total <= 0) return false;
  // Positions 0 and 10 on one axis with weights 1 and 3 give 30 / 4 = 7.5; with member radii of 1
  // the sphere's radius becomes 8.5.
  center = sum / total;
  radius = 0;
  for (auto& m : members)
    if (Transform* t = m.target.get(); t && m.weight > 0)
      radius = std::max(radius, Vector3::Distance(center, t->position()) + m.radius);
  return true;
}

}  // namespace engine
