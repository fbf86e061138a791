#pragma once

#include "engine/core/Math.h"
#include "engine/debug/DebugDraw.h"
#include "engine/input/Joystick.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Component.h"
#include "game/pid/HeadingEase.h"

#include <vector>

namespace NewGame {

/// Holds rigid bodies in formation around a moving object. Each body's slot is recorded in the
/// anchor's frame at start; every frame a body that has drifted sideways beyond `repositionDistance`
/// from its slot is teleported back with its velocities cleared. The slots turn with a heading that
/// eases towards the joystick's direction, and the anchor tells whether the stick is being circled.
class PositionAnchor : public engine::Component, public engine::DebugDrawable {
  NG_OBJECT(PositionAnchor, engine::Component)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("rigidbodiesToAnchor", rigidbodiesToAnchor);
    v("repositionDistance", repositionDistance);
    v("enableDebugGizmos", enableDebugGizmos);
    v("ignoreRepositionForIndices", ignoreRepositionForIndices);
    v("rotationLerpSpeed", rotationLerpSpeed);
  }

  struct RigidbodyToAnchor {
    /// The body held in formation; an empty entry is skipped.
    engine::Ref<engine::RigidBody> AnchorRigidbody;
    /// Leave the body where it is this frame; recomputed every frame before use.
    bool IsRepositionSkip = false;

    template <class V>
    void Fields(V& v) {
      v("AnchorRigidbody", AnchorRigidbody);
      v("IsRepositionSkip", IsRepositionSkip);
    }
  };

  static constexpr int INPUT_HISTORY_SIZE = 10;

  /// Whether the stick's angle has been changing fast: the decayed sum of its angle changes (degrees)
  /// above threshold * 100. The first call of a frame samples the stick; later ones reuse the sample.
  bool IsJoystickRotating(float threshold);

  bool initialized() const { return isInitialized; }
  float currentRotationAngle() const { return _currentRotationAngle; }
  float cumulativeAngleChange() const { return _cumulativeAngleChange; }
  engine::Joystick* Joystick() const { return joystick.get(); }

  /// Yellow anchor, and once initialised per body: green slot, red put-back range, cyan link, magenta
  /// body when out of range; and white lines from the anchor to the slots when selected. Nothing unless enableDebugGizmos.
  void DrawDebug(engine::DebugDraw& draw, bool selected) const override;

  // CONFIGURATION PROPERTIES FOLLOW
  std::vector<RigidbodyToAnchor> rigidbodiesToAnchor;
  /// Metres of horizontal drift beyond which a body is put back.
  float repositionDistance = 3;
  bool enableDebugGizmos = true;
  /// Entries that may stray while the stick is being circled.
  std::vector<int> ignoreRepositionForIndices;
  /// Heading blend rate per second of frame time.
  float rotationLerpSpeed = 5;

 protected:
  void Start() override;
  void Update() override;

 private:
  void InitializeAnchorSystem();
  void ProcessJoystickRotation(engine::Vector2 input);
  void SampleJoystickRotation(engine::Vector2 input);
  engine::Vector3 WorldToLocalP(engine::Vector3 worldPos) const;
  engine::Vector3 LocalPToWorld(engine::Vector3 localPos) const;
  void ResetRigidbodyPosition(int index);
  static float GetXZDistance(engine::Vector3 pos1, engine::Vector3 pos2);

  // RUN TIME PROPERTIES FOLLOW
  engine::Ref<engine::Joystick> joystick;
  engine::Vector3 initialPosition;
  engine::Quaternion initialRotation;
  /// Each body's slot in the anchor's frame at start; zero for empty entries.
  std::vector<engine::Vector3> initialRelativePositions;
  float _currentRotationAngle = 0;  // degrees, not wrapped
  engine::Quaternion _currentPRotation;
  int _inputSamples = 0;                      // since the stick was last released, up to INPUT_HISTORY_SIZE
  float _lastInputAngle = 0;                  // degrees
  float _cumulativeAngleChange = 0;           // degrees
  int64_t _sampledFrame = -1;
  HeadingEase _ease;
  bool isInitialized = false;
};

}  // namespace NewGame
