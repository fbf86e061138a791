/*
 * Forwards a component's requests to its object's scene, which does the activating and runs the
 * routines. Apart from the two enabled checks, these methods need the object already attached.
 */
#include "engine/scene/Component.h"

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"

namespace engine {

Scene& Component::scene() const { return object_->scene(); }
Engine& Component::engine() const { return object_->scene().engine(); }
const Time& Component::time() const { return object_->scene().time(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyPending_ && object_ && object_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Outside a running scene only the flag changes; no activation follows.
  if (!object_ || !object_->scene().running()) return;
  if (enabled)
    object_->scene().ActivateComponent(*this);
  else
    object_->scene().DeactivateComponent(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!object_->scene().running() || !isActiveAndEnabled()) {
    Log::Error(fmt::format("Routine on {} ({}) cannot start: the object is inactive or the component disabled",
                           object_->name(), TypeName()));
    // Routine has no destructor, so a refused coroutine's frame would leak unless destroyed here.
    if (routine.handle()) routine.handle().destroy();
    return {};
  }
  return object_->scene().routines().Start(this, routine);
}

void Component::StopRoutine(const RoutineHandle& handle) { object_->scene().routines().Stop(handle); }

}  // namespace engine
