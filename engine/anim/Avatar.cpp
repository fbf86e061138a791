/*
 * Holds the list of bone paths that decides which tracks an Animator may bind.
 */
#include "engine/anim/Avatar.h"

#include "engine/core/Log.h"
#include "engine/data/TypeRegistry.h"

#include <algorithm>

namespace engine {

NG_REGISTER(Avatar)

void Avatar::OnLoaded() {
  auto empty = std::remove(bones.begin(), bones.end(), std::string());
  if (empty != bones.end()) {
    Log::Warning("Avatar '{0}': empty bone paths are left out", path());
    bones.erase(empty, bones.end());
  }
}

// Exact, case-sensitive match by linear search; Animator calls it while binding, not per pose.
bool Avatar::HasBone(const std::string& bonePath) const {
  return std::find(bones.begin(), bones.end(), bonePath) != bones.end();
}

}  // namespace engine
