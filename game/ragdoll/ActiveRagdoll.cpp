/*
 * Builds and switches a ragdoll whose jointed bones follow the matching bones of an animated copy.
 * MakeActiveRagdoll converts the joints, then creates the copy, then adds the followers; the last
 * step needs both earlier results, since it looks for ConfigurableJoints and finds each bone's
 * counterpart in the copy. Bones are matched by their path of names, so renaming a bone on one
 * side only breaks the match. The resulting follower list is what SetEnabled and SetSpring act on.
 */
#include "game/ragdoll/ActiveRagdoll.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/data/AuthoringCommands.h"
#include "engine/data/TypeRegistry.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/ragdoll/RagdollUtility.h"

namespace Rellis {

NG_REGISTER(ActiveRagdoll)

namespace {

// The menu commands run on the chosen object's ActiveRagdoll, or on every one below it when it has none.
template <class F>
bool ForEachRagdoll(engine::SceneObject& target, const char* command, F&& run) {
  std::vector<ActiveRagdoll*> ragdolls = target.GetComponents<ActiveRagdoll>();
  if (ragdolls.empty()) ragdolls = target.GetComponentsInChildren<ActiveRagdoll>(true);
  if (ragdolls.empty()) {
    engine::Log::Error("[ActiveRagdoll] {0}: no ActiveRagdoll on this object or below it for \"{1}\"",
                       target.HierarchyPath(), command);
    return false;
  }
  bool ok = true;
  for (ActiveRagdoll* ragdoll : ragdolls) {
    try {
      // `run` stands on the left so that it is called even after an earlier failure: results of
      // true, false, true still run all three ragdolls and give false.
      ok = run(*ragdoll) && ok;
    } catch (const engine::NullReferenceError& error) {
      // As the loop would at run time; the file is not saved half done.
      engine::Log::Exception(error);
      ok = false;
    }
  }
  return ok;
}

// The command stops before changing anything when the body or its avatar is missing; the file
// is then left as it was.
bool ReadyToMake(const ActiveRagdoll& ragdoll) {
  engine::SceneObject* body = ragdoll.ragdollBody();
  if (!body) return false;
  auto* animator = body->GetComponent<engine::Animator>();
  return animator && animator->avatar;
}

const engine::AuthoringCommandRegistrar<> makeActiveRagdoll(
    "MakeActiveRagdoll",
    "Builds each active ragdoll's animated copy of its body and its joint followers",
    [](engine::SceneObject& target) {
  return ForEachRagdoll(target, "MakeActiveRagdoll", [](ActiveRagdoll& ragdoll) {
    ragdoll.MakeActiveRagdoll();
    // MakeActiveRagdoll returns nothing, so the conditions it stops on are tested again here to
    // give the command its result.
    return ReadyToMake(ragdoll);
  });
});
const engine::AuthoringCommandRegistrar<> enable(
    "Enable", "Switches each active ragdoll and its joint followers on", [](engine::SceneObject& target) {
  return ForEachRagdoll(target, "Enable", [](ActiveRagdoll& ragdoll) {
    ragdoll.Enable();
    return true;
  });
});
const engine::AuthoringCommandRegistrar<> disable(
    "Disable", "Switches each active ragdoll and its joint followers off",
    [](engine::SceneObject& target) {
  return ForEachRagdoll(target, "Disable", [](ActiveRagdoll& ragdoll) {
    ragdoll.Disable();
    return true;
  });
});

}  // namespace

void ActiveRagdoll::MakeActiveRagdoll() {
  if (!_ragdollBody) {
    engine::Log::Error("_ragdollBodyをセットしてから実行してください");
    return;
  }
  engine::SceneObject& body = *_ragdollBody;
  auto* animator = body.GetComponent<engine::Animator>();
  if (!animator || !animator->avatar) {
    engine::Log::Error("_ragdollBodyのAnimatorにavatarがセットされていません");
    return;
  }

  // One ConfigurableJoint anywhere in the body skips the conversion for the whole body, so a
  // second run leaves the joints alone.
  if (body.GetComponentsInChildren<engine::ConfigurableJoint>().empty()) {
    engine::Log::Info("CharcterJointをConfigurableJointに変換します");
    for (engine::CharacterJoint* joint : body.GetComponentsInChildren<engine::CharacterJoint>())
      RagdollUtility::ConvertToConfigurableJoint(*joint);
  }

  // An existing copy is kept as it is; bones added to the body since then are not copied into it.
  if (!_virtualBody) {
    engine::Log::Info("VirtualBodyを作成します");
    engine::SceneObject& virtualBody = scene().CreateObject("VirtualBody", &transform());
    // Must be set before CreateVirtualBody, which compares each child with it to avoid copying the
    // copy into itself.
    _virtualBody = &virtualBody;
    engine::Transform& bodyTransform = body.transform();
    engine::Transform& virtualTransform = virtualBody.transform();
    virtualTransform.SetLocalPosition(bodyTransform.localPosition());
    virtualTransform.SetLocalRotation(bodyTransform.localRotation());
    virtualTransform.SetLocalScale(bodyTransform.localScale());
    auto& virtualAnimator = virtualBody.AddComponent<engine::Animator>();
    virtualAnimator.avatar = animator->avatar;
    // The copy is given no renderer, so its animation must not depend on being visible; the
    // followers need its pose.
    virtualAnimator.cullingMode = engine::AnimatorCullingMode::AlwaysAnimate;
    CreateVirtualBody(bodyTransform, virtualBody.name());
  }

  // Collected apart and then moved in, so a repeated run replaces the old list instead of
  // appending the same followers again.
  std::vector<engine::Ref<ConfigurableJointRotationFollower>> followers;
  AddConfigurableJointRotationFollower(body.transform(), std::string(), followers);
  _followers = std::move(followers);
}

void ActiveRagdoll::CreateVirtualBody(engine::Transform& parent, const std::string& path) {
  // A copy of the list: with the component on the ragdoll's own root the copies land among its children.
  const std::vector<engine::Transform*> children = parent.children();
  for (engine::Transform* child : children) {
    engine::SceneObject& part = child->object();
    if (&part == _virtualBody.get()) continue;
    // The skin is drawn, not animated: it and everything under it stay out of the copy.
    if (part.GetComponent<engine::SkinnedMeshRenderer>()) continue;
    // The path is looked up from this component's transform, so it begins with the virtual body's
    // own name: "VirtualBody" for the first level, then "VirtualBody/Hips" for the children of a
    // bone named Hips. The parent's copy is created before the recursion, so it is there to be
    // found.
    engine::Transform& copyParent = engine::Deref(transform().Find(path));
    engine::Transform& copy = scene().CreateObject(part.name(), &copyParent).transform();
    copy.SetLocalScale(child->localScale());
    copy.SetLocalPosition(child->localPosition());
    copy.SetLocalRotation(child->localRotation());
    CreateVirtualBody(*child, path + "/" + part.name());
  }
}

void ActiveRagdoll::AddConfigurableJointRotationFollower(
    engine::Transform& parent, const std::string& path,
    std::vector<engine::Ref<ConfigurableJointRotationFollower>>& followers) {
  for (engine::Transform* child : parent.children()) {
    engine::SceneObject& part = child->object();
    if (&part == _virtualBody.get()) continue;
    // Unlike in CreateVirtualBody, the path is relative to the virtual body and leaves out its
    // name: "Hips", then "Hips/Spine".
    std::string partPath = path + part.name();
    if (auto* joint = part.GetComponent<engine::ConfigurableJoint>()) {
      auto* follower = part.GetComponent<ConfigurableJointRotationFollower>();
      // A follower left by an earlier run is reused and initialised again, so a bone does not
      // collect a second one.
      if (!follower) follower = &part.AddComponent<ConfigurableJointRotationFollower>();
      follower->Initialize(_virtualBody->transform().Find(partPath), joint);
      followers.emplace_back(follower);
    }
    // Bones without a joint are descended into as well, since jointed ones may hang below them. A
    // parent's follower enters the list before those of its children.
    AddConfigurableJointRotationFollower(*child, partPath + "/", followers);
  }
}

void ActiveRagdoll::SetEnabled(bool enable) {
  // The qualified call reaches the base version; without it this method would call itself
  // endlessly.
  Component::SetEnabled(enable);
  for (const auto& follower : _followers) follower->SetEnabled(enable);
}

void ActiveRagdoll::SetSpring(float spring) {
  // The value is not stored here, so followers added to the list later do not receive it until the
  // next call.
  for (const auto& follower : _followers) follower->SetSpring(spring);
}

}  // namespace Rellis
