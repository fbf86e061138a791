#include "engine/app/Input.h"

namespace engine {

void Input::BeginFrame() {
  down_.clear();
  up_.clear();
  changes_.clear();
  for (auto& change : queued_) {
    changes_.emplace_back(change.key, change.pressed);
    if (change.pressed) {
      if (held_.insert(change.key).second) down_.insert(change.key);
    } else if (held_.erase(change.key)) {
      up_.insert(change.key);
    }
  }
  queued_.clear();
  // Swapped, not moved: both lists keep their room, so feeding pointers allocates nothing once settled.
  pointers_.swap(queuedPointers_);
  queuedPointers_.clear();
  for (auto& p : pointers_)
    if (p.id == 0) pointerPosition_ = p.position;
}

}  // namespace engine
