/*
 * Rebuilds character joints as configurable joints, copies settings between configurable joints,
 * and matches the pose of one bone hierarchy to another. Nothing is kept between calls; each
 * helper works straight on the scene objects it is given. A converted joint starts with limited
 * angular motions and a spring on both angular drives, the form that
 * ConfigurableJointRotationFollower then drives. Pose copying pairs bones by their path of names,
 * so the two hierarchies need matching names, not matching child order.
 */
#include "game/ragdoll/RagdollUtility.h"

#include "engine/physics/CharacterJoint.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

#include <string>
#include <utility>
#include <vector>

namespace Rellis {

using engine::ConfigurableJointMotion;

namespace {

// Goes into both angular drives; a follower initialized on the converted joint reads it back from
// the X drive as its default spring.
constexpr float kConvertedDriveSpring = 180;

// Walks depth first and adds a parent before its children, an order CopyPose depends on. The
// starting transform's own name is left out: a root with child Hips and grandchild Spine yields
// "Hips", then "Hips/Spine", the form that Find takes relative to another root.
void CollectPaths(engine::Transform& parent, const std::string& parentPath,
                  std::vector<std::pair<std::string, engine::Transform*>>& out) {
  for (engine::Transform* child : parent.children()) {
    std::string path = parentPath.empty() ? child->object().name() : parentPath + "/" + child->object().name();
    out.emplace_back(path, child);
    CollectPaths(*child, path, out);
  }
}

}  // namespace

engine::ConfigurableJoint& RagdollUtility::ConvertToConfigurableJoint(engine::CharacterJoint& characterJoint) {
  engine::SceneObject& object = characterJoint.object();
  // The new joint is added while the old one still exists, so each setting can be read directly
  // from its source.
  auto& joint = object.AddComponent<engine::ConfigurableJoint>();

  joint.anchor = characterJoint.anchor;
  joint.autoConfigureConnectedAnchor = characterJoint.autoConfigureConnectedAnchor;
  joint.axis = characterJoint.axis;
  joint.breakForce = characterJoint.breakForce;
  joint.breakTorque = characterJoint.breakTorque;
  joint.connectedAnchor = characterJoint.connectedAnchor;
  joint.connectedArticulationBody = characterJoint.connectedArticulationBody;
  joint.connectedBody = characterJoint.connectedBody;
  joint.connectedMassScale = characterJoint.connectedMassScale;
  joint.enableCollision = characterJoint.enableCollision;
  joint.enablePreprocessing = characterJoint.enablePreprocessing;
  joint.massScale = characterJoint.massScale;

  // The twist axis was copied as the X axis above, so the twist limits become the X limits, while
  // swing 1 and swing 2 become Y and Z. Mixing these up would let a limb bend about the wrong
  // axis.
  joint.secondaryAxis = characterJoint.swingAxis;
  joint.lowAngularXLimit = characterJoint.lowTwistLimit;
  joint.highAngularXLimit = characterJoint.highTwistLimit;
  joint.angularYLimit = characterJoint.swing1Limit;
  joint.angularZLimit = characterJoint.swing2Limit;
  joint.projectionMode = characterJoint.enableProjection ? engine::JointProjectionMode::PositionAndRotation
                                                         : engine::JointProjectionMode::None;
  joint.projectionAngle = characterJoint.projectionAngle;
  joint.projectionDistance = characterJoint.projectionDistance;

  // A root body hangs on the world; its linear freedom is left as a new joint has it.
  if (joint.connectedBody) {
    joint.xMotion = ConfigurableJointMotion::Locked;
    joint.yMotion = ConfigurableJointMotion::Locked;
    joint.zMotion = ConfigurableJointMotion::Locked;
  }
  // Limited makes the angular limits copied above take effect; a follower frees these motions when
  // it is enabled.
  joint.angularXMotion = ConfigurableJointMotion::Limited;
  joint.angularYMotion = ConfigurableJointMotion::Limited;
  joint.angularZMotion = ConfigurableJointMotion::Limited;

  // The drive is read, changed and written back whole, so its fields other than the spring keep
  // the new joint's values.
  engine::JointDrive xDrive = joint.angularXDrive;
  xDrive.positionSpring = kConvertedDriveSpring;
  joint.angularXDrive = xDrive;
  engine::JointDrive yzDrive = joint.angularYZDrive;
  yzDrive.positionSpring = kConvertedDriveSpring;
  joint.angularYZDrive = yzDrive;

  engine::Scene& scene = object.scene();
  // This comes last because everything above reads from characterJoint; callers should drop their
  // reference to it after this call.
  if (scene.running())
    scene.Destroy(characterJoint);
  else
    scene.DestroyNow(characterJoint);
  return joint;
}

void RagdollUtility::CopyConfigurableJoint(const engine::ConfigurableJoint& source, engine::ConfigurableJoint& target) {
  target.breakForce = source.breakForce;
  target.breakTorque = source.breakTorque;
  target.enableCollision = source.enableCollision;
  target.enablePreprocessing = source.enablePreprocessing;
  target.massScale = source.massScale;
  target.lowAngularXLimit = source.lowAngularXLimit;
  target.highAngularXLimit = source.highAngularXLimit;
  target.angularYLimit = source.angularYLimit;
  target.angularZLimit = source.angularZLimit;
  target.projectionMode = source.projectionMode;
  target.projectionAngle = source.projectionAngle;
  target.projectionDistance = source.projectionDistance;
  target.xMotion = source.xMotion;
  target.yMotion = source.yMotion;
  target.zMotion = source.zMotion;
  // Motions and drives are copied as they stand now, so a source that a follower is driving passes
  // on free motions and its current spring.
  target.angularXMotion = source.angularXMotion;
  target.angularYMotion = source.angularYMotion;
  target.angularZMotion = source.angularZMotion;
  target.angularXDrive = source.angularXDrive;
  target.angularYZDrive = source.angularYZDrive;
}

void RagdollUtility::CopyPose(engine::Transform& sourceRoot, engine::Transform& targetRoot) {
  std::vector<std::pair<std::string, engine::Transform*>> parts;
  CollectPaths(sourceRoot, std::string(), parts);
  // The root is placed first, since moving it carries all its descendants along.
  targetRoot.SetPositionAndRotation(sourceRoot.position(), sourceRoot.rotation());
  // World poses are written parents first; a child written before its parent would be dragged off
  // again when the parent moved.
  for (auto& [path, source] : parts)
    if (engine::Transform* target = targetRoot.Find(path))
      target->SetPositionAndRotation(source->position(), source->rotation());
}

}  // namespace Rellis
