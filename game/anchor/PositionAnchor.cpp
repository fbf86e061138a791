/*
 * Records where each body stands relative to the anchor, then puts strays back. Start stores the
 * anchor's pose first, because the slots are computed from it. Each Update then eases the heading,
 * samples the stick for circling, marks the entries allowed to stray and finally compares bodies
 * with their slots. Slots are derived afresh from the anchor's current pose and the heading, so
 * nothing but the heading and the detector's sum builds up between frames. If setup finds no body
 * to hold, isInitialized stays false and Update does nothing.
 */
#include "game/anchor/PositionAnchor.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace NewGame {

NG_REGISTER(PositionAnchor)

namespace {

// Heading and circling detector share this limit, so both see a release at the same stick length.
constexpr float kReleasedLength = 0.1f;  // stick shorter than this counts as let go
constexpr float kDetectorDecay = 0.81f;

// The anchor's own colours for its debug shapes.
constexpr engine::Color kYellow{1, 0.92156863f, 0.015686275f, 1};
constexpr engine::Color kCyan{0, 1, 1, 1};
constexpr engine::Color kMagenta{1, 0, 1, 1};

}  // namespace

void PositionAnchor::Start() { InitializeAnchorSystem(); }

void PositionAnchor::InitializeAnchorSystem() {
  joystick = scene().FindFirst<engine::Joystick>();
  // WorldToLocalP reads this pose, so it must be stored before the slots are computed below.
  initialPosition = transform().position();
  initialRotation = transform().rotation();
  const std::string& name = object().name();

  if (rigidbodiesToAnchor.empty()) {
    engine::Log::Warning("[PositionAnchor] " + name + ": rigidbodiesToAnchor is null or empty");
    return;
  }
  const auto validCount = std::count_if(rigidbodiesToAnchor.begin(), rigidbodiesToAnchor.end(),
                                        [](const RigidbodyToAnchor& entry) { return entry.AnchorRigidbody.get(); });
  if (validCount == 0) {
    engine::Log::Warning("[PositionAnchor] " + name + ": No valid Rigidbodies found in array");
    return;
  }

  // Slots share their index with rigidbodiesToAnchor, which is why empty entries get one too. A
  // list that grows later would need new slots, since Update indexes both with the same i.
  initialRelativePositions.assign(rigidbodiesToAnchor.size(), engine::Vector3::zero());
  for (size_t i = 0; i < rigidbodiesToAnchor.size(); ++i)
    if (engine::RigidBody* body = rigidbodiesToAnchor[i].AnchorRigidbody.get())
      initialRelativePositions[i] = WorldToLocalP(body->position());

  _currentRotationAngle = 0;
  _ease = {};
  _currentPRotation = engine::Quaternion::identity();

  if (!joystick) joystick = scene().FindFirst<engine::Joystick>();
  if (!joystick)
    engine::Log::Warning("[PositionAnchor] " + name + ": " + std::string(engine::Joystick::StaticTypeName()) +
                         " not found. Joystick rotation will be disabled.");

  isInitialized = true;
  engine::Log::Info("[PositionAnchor] {0}: Initialized with {1} Rigidbodies, Joystick: {2}", name, validCount,
                    joystick ? "Found" : "Not Found");
}

void PositionAnchor::Update() {
  if (!isInitialized) return;
  // The heading moves first, so the slots checked below already follow this frame's stick.
  if (engine::Joystick* stick = joystick.get()) ProcessJoystickRotation({stick->Horizontal(), stick->Vertical()});

  const bool rotating = IsJoystickRotating(0.1f);
  for (size_t i = 0; i < rigidbodiesToAnchor.size(); ++i) {
    // Indices that name no entry simply match nothing.
    const bool listed = std::find(ignoreRepositionForIndices.begin(), ignoreRepositionForIndices.end(),
                                  static_cast<int>(i)) != ignoreRepositionForIndices.end();
    rigidbodiesToAnchor[i].IsRepositionSkip = rotating && listed;
  }

  for (size_t i = 0; i < rigidbodiesToAnchor.size(); ++i) {
    const RigidbodyToAnchor& entry = rigidbodiesToAnchor[i];
    engine::RigidBody* body = entry.AnchorRigidbody.get();
    if (!body) continue;
    const engine::Vector3 slot = LocalPToWorld(initialRelativePositions[i]);
    // The test is strict and ignores height: a body that has dropped straight down from its slot
    // stays there, however far. Once a body is put back, though, its height is restored as well.
    if (GetXZDistance(slot, body->position()) > repositionDistance && !entry.IsRepositionSkip)
      ResetRigidbodyPosition(static_cast<int>(i));
  }
}

// The angle is measured from the vertical axis because x goes first into atan2: input (0, 1) gives
// 0 degrees, (1, 0) gives 90 and (-1, 0) gives -90.
void PositionAnchor::ProcessJoystickRotation(engine::Vector2 input) {
  if (input.magnitude() < kReleasedLength) {  // the heading holds while the stick is let go
    _ease.Release();
    return;
  }
  // No minus here: a stick to the right raises the heading, which turns the front towards +x.
  _ease.Step(std::atan2(input.x, input.y) * engine::Rad2Deg, rotationLerpSpeed, time().deltaTime);
  _currentRotationAngle = _ease.heading;
  // A turn about y is stored as the sine and cosine of half the angle: a heading of 90 degrees
  // gives y and w of about 0.707.
  const float half = _currentRotationAngle * engine::Deg2Rad * 0.5f;
  _currentPRotation = engine::Quaternion{0, std::sin(half), 0, std::cos(half)};
}

bool PositionAnchor::IsJoystickRotating(float threshold) {
  engine::Joystick* stick = joystick.get();
  if (!stick) return false;
  // One sample a frame, however many ask: the answer and its decay must not hang on the frame rate
  // or on how many callers there are.
  const int64_t frame = time().frameCount;
  if (frame != _sampledFrame) {
    _sampledFrame = frame;
    SampleJoystickRotation({stick->Horizontal(), stick->Vertical()});
  }
  // Update passes 0.1, so the sum must exceed 10 degrees.
  return _inputSamples >= 3 && _cumulativeAngleChange > threshold * 100;
}

// Letting go clears both the count and the sum, so circling has to be shown anew after each
// release.
void PositionAnchor::SampleJoystickRotation(engine::Vector2 input) {
  if (input.magnitude() < kReleasedLength) {
    _inputSamples = 0;
    _cumulativeAngleChange = 0;
    return;
  }
  // The count is only ever compared with 3, so the cap just keeps it from growing without end.
  _inputSamples = std::min(_inputSamples + 1, INPUT_HISTORY_SIZE);
  // Three samples since the last release before an angle change counts.
  if (_inputSamples < 3) return;
  const float angle = std::atan2(input.x, input.y) * engine::Rad2Deg;
  // The sum decays by kDetectorDecay per sixtieth of a second.
  const float decay = std::pow(kDetectorDecay, time().deltaTime * 60.0f);
  // The new change is added before the decay. At 60 frames a second, a steady 3 degrees a frame
  // settles at 3 * 0.81 / 0.19, about 12.8, and passes Update's limit of 10; 2 degrees a frame
  // settles near 8.5 and does not.
  _cumulativeAngleChange = (_cumulativeAngleChange + std::fabs(engine::DeltaAngle(_lastInputAngle, angle))) * decay;
  _lastInputAngle = angle;
}

// Uses the stored starting pose, not the current one. Scale plays no part, so scaling the anchor
// does not spread the formation.
engine::Vector3 PositionAnchor::WorldToLocalP(engine::Vector3 worldPos) const {
  return engine::Quaternion::Inverse(initialRotation) * (worldPos - initialPosition);
}

// Undoes WorldToLocalP only while the anchor keeps its starting pose and the heading is zero. With
// an unrotated anchor at the origin, a heading of 90 degrees takes the slot (0, 0, 2) to (2, 0,
// 0).
engine::Vector3 PositionAnchor::LocalPToWorld(engine::Vector3 localPos) const {
  // The slot turns by the heading first, then goes along with the anchor's pose now.
  return transform().rotation() * (_currentPRotation * localPos) + transform().position();
}

void PositionAnchor::ResetRigidbodyPosition(int index) {
  if (index < 0 || index >= static_cast<int>(rigidbodiesToAnchor.size())) return;
  const RigidbodyToAnchor& entry = rigidbodiesToAnchor[static_cast<size_t>(index)];
  engine::RigidBody* body = entry.AnchorRigidbody.get();
  if (!body || entry.IsRepositionSkip) return;
  body->SetPosition(LocalPToWorld(initialRelativePositions[static_cast<size_t>(index)]));
  // Without this the body would carry on with the speed that took it out of its slot.
  body->SetVelocity(engine::Vector3::zero());
  body->SetAngularVelocity(engine::Vector3::zero());
}

float PositionAnchor::GetXZDistance(engine::Vector3 pos1, engine::Vector3 pos2) {
  const float dx = pos1.x - pos2.x;
  const float dz = pos1.z - pos2.z;
  return std::sqrt(dx * dx + dz * dz);
}

void PositionAnchor::DrawDebug(engine::DebugDraw& draw, bool selected) const {
  if (!enableDebugGizmos) return;
  const engine::Vector3 anchor = transform().position();
  draw.AddWireSphere(anchor, 0.2f, kYellow);
  // Before setup succeeds there may be no slots to index.
  if (!isInitialized) return;
  for (size_t i = 0; i < rigidbodiesToAnchor.size(); ++i) {
    engine::RigidBody* body = rigidbodiesToAnchor[i].AnchorRigidbody.get();
    if (!body) continue;
    const engine::Vector3 slot = LocalPToWorld(initialRelativePositions[i]);
    if (selected) draw.AddLine(anchor, slot, engine::Color::white());
    const engine::Vector3 at = body->position();
    draw.AddWireSphere(slot, 0.1f, engine::Color::green());
    // The sphere shows the range only at the slot's own height; the real test is a circle seen
    // from above, so a body above or below the sphere can still be in range.
    draw.AddWireSphere(slot, repositionDistance, engine::Color::red());
    draw.AddLine(at, slot, kCyan);
    // The skip mark is not consulted here, so a body allowed to stray shows as out of range too.
    if (GetXZDistance(slot, at) > repositionDistance) draw.AddWireSphere(at, 0.15f, kMagenta);
  }
}

}  // namespace NewGame
