#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "game/ragdoll/ConfigurableJointRotationFollower.h"

#include <string>
#include <vector>

namespace engine {
class Transform;
}

namespace Rellis {

/// A physical ragdoll that follows an animated, non-physical copy of itself (the virtual body).
/// The authoring command builds the setup once; at run time it switches every follower between
/// driven and limp and sets their spring.
class ActiveRagdoll : public engine::Component {
  NG_OBJECT(ActiveRagdoll, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("_ragdollBody", _ragdollBody);
    v("_virtualBody", _virtualBody);
    v("_followers", _followers);
  }

  /// Authoring: converts the character joints (unless a six-axis joint exists already), builds the
  /// virtual body when there is none and puts an initialised follower on every jointed bone.
  void MakeActiveRagdoll();
  void Enable() { SetEnabled(true); }
  void Disable() { SetEnabled(false); }
  /// This component and every follower, in array order. Hides Component::SetEnabled on purpose.
  void SetEnabled(bool enabled);
  /// Newton metres per radian, for every follower; pushed to the joints of enabled ones.
  void SetSpring(float spring);

  engine::SceneObject* ragdollBody() const { return _ragdollBody.get(); }
  void SetRagdollBody(engine::SceneObject* body) { _ragdollBody = body; }
  engine::SceneObject* virtualBody() const { return _virtualBody.get(); }
  const std::vector<engine::Ref<ConfigurableJointRotationFollower>>& followers() const { return _followers; }

 private:
  void CreateVirtualBody(engine::Transform& parent, const std::string& path);
  void AddConfigurableJointRotationFollower(engine::Transform& parent, const std::string& path,
                                            std::vector<engine::Ref<ConfigurableJointRotationFollower>>& followers);

  // CONFIGURATION PROPERTIES FOLLOW
  /// Root of the physical ragdoll; carries an Animator with an avatar.
  engine::Ref<engine::SceneObject> _ragdollBody;
  /// Root of the animated copy; the authoring command creates it when empty.
  engine::Ref<engine::SceneObject> _virtualBody;
  std::vector<engine::Ref<ConfigurableJointRotationFollower>> _followers;
};

}  // namespace Rellis
