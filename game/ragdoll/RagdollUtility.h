#pragma once

namespace engine {
class CharacterJoint;
class ConfigurableJoint;
class Transform;
}  // namespace engine

namespace Rellis {

/// Stateless helpers for ragdolls built from rigid bodies and joints.
class RagdollUtility {
 public:
  RagdollUtility() = delete;

  /// Replaces a character joint by a six-axis joint on the same object, set up to be driven
  /// towards a target rotation (angular drives at spring 180, angular motions limited, linear
  /// motions locked when it has a connected body). The character joint is destroyed: at the end of
  /// the frame in a running scene, at once while authoring.
  static engine::ConfigurableJoint& ConvertToConfigurableJoint(engine::CharacterJoint& characterJoint);

  /// Copies limits, motions, projection and drives; anchors, axes, the connected body and the
  /// target rotation of `target` stay as they are.
  static void CopyConfigurableJoint(const engine::ConfigurableJoint& source, engine::ConfigurableJoint& target);

  /// Puts `targetRoot` and every descendant at the world pose of the source part with the same
  /// path below `sourceRoot`, parents first. A source path with no counterpart is skipped; among
  /// same-named siblings the first one is used.
  static void CopyPose(engine::Transform& sourceRoot, engine::Transform& targetRoot);
};

}  // namespace Rellis
