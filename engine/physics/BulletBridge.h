#pragma once
// Bullet stays behind this header: only engine/physics sources include it.

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/FieldLayout.h"
#include "engine/physics/Joint.h"
#include "engine/physics/RigidBody.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine::physics_detail {

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(Vector3 p, Quaternion q) { return btTransform(ToBt(q), ToBt(p)); }

/// Which joint class a joint is, found once so the per-step paths need no casts.
enum class JointKind { Fixed, Character, Configurable, Other };
JointKind KindOf(Joint& joint);
double ThreadCpuSeconds();

struct WorldState;
struct BodyState;

// Bounds of a sound body. Nothing in the game comes near them; past them a body is blowing up and
// would carry its numbers through its joints and contacts into its neighbours.
constexpr float kMaxSpeed = 1e4f;     // metres per second
constexpr float kMaxSpin = 1e4f;      // radians per second
constexpr float kMaxDistance = 1e6f;  // metres from the origin

enum class ObjectKind : int { Body = 1, ColliderObject = 2 };

// The fields each step reads come first, so a visit touches few cache lines.
struct ColliderState {
  Collider* collider = nullptr;
  WorldState* world = nullptr;
  uint64_t serial = 0;
  BodyState* owner = nullptr;                 // the body it moves with; null when static
  uint64_t ownerSerial = 0;                   // serial of the body it was built for, 0 for none
  bool built = false;
  bool trigger = false;  // as built
  bool inWorld = false;
  // The object's layer and the collider's excluded layers as of the last flush: pairs are judged
  // only inside a step, and no game code runs between the flush and the step.
  int layer = 0;
  uint32_t excludeLayers = 0;
  FieldBytes builtFrom;                       // fields, shape and scale the shape was built from
  std::unique_ptr<btCollisionShape> shape;    // user pointer: this state
  std::unique_ptr<btCollisionObject> object;  // static solids and every trigger
  btTransform localToBody = btTransform::getIdentity();  // in the owner's centre-of-mass frame
  Vector3 placedPosition;                     // static: world pose it was placed at
  Quaternion placedRotation;
  uint64_t placedVersion = ~0ull;
  float volume = 0;  // cubic metres, spreads the body's mass over its colliders
  Vector3 centerInBody;  // shape centre relative to the body's object, in its rotation frame
  void SeeLayers();
};

// Laid out by pass: the first two lines are what every per-step walk reads, the third the pose the
// post-step check keeps, the fourth the velocities before the step, for the contacts; the rest is
// read on changes.
struct alignas(64) BodyState {
  RigidBody* body = nullptr;
  std::unique_ptr<btRigidBody> rb;  // let go before the shapes it points at, see the destructor
  WorldState* world = nullptr;
  uint64_t seenVersion = ~0ull;  // the transform's pose version when seen; another means code moved it
  uint64_t projectionMark = 0;   // the flush whose projecting joints join this body
  Transform* transform = nullptr;  // the body's, so the walks need not visit the component
  btVector3 comOffset{0, 0, 0};  // centre of mass from the object's origin, object rotation frame
  Vector3 seenPosition;          // the transform's world pose after the last write-back
  Quaternion seenRotation;
  bool hasMovePosition = false;
  bool hasMoveRotation = false;
  // Its motion may have changed since the last check (code pushed, placed or moved it, or it is
  // new): only then can the check before a step find it unsound.
  bool motionTouched = true;
  bool inWorld = false;
  bool shapeDirty = true;
  float maxSpin = 7;  // the body's maximum angular velocity, kept by its setter
  std::vector<ColliderState*> triggers;  // on their own objects, carried along

  btTransform lastSoundPose = btTransform::getIdentity();  // Bullet's pose after the last sound step

  btVector3 preStepVelocity{0, 0, 0};
  btVector3 preStepAngularVelocity{0, 0, 0};

  uint64_t serial = 0;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderState*> solids;    // compound children, in order
  ColliderState* direct = nullptr;       // the only solid, used as the body's shape without a compound
  btVector3 inertiaPerKilogram{0.1f, 0.1f, 0.1f};
  void Saw(const Transform& t);
  Vector3 movePosition;
  Quaternion moveRotation;
  int depth = 0;
  // Bullet's damping as last worked out, and the drags and step it was worked out for: goals switch
  // their gravity every frame, and pushing the material again should cost no powers.
  float dampedDrag = -1, dampedAngularDrag = -1, dampedStep = -1;
  btScalar linearDamping = 0, angularDamping = 0;
  bool warnedUnsound = false;

  ~BodyState() { rb.reset(); }

  /// Pose and velocities finite and within bounds; with `withPending`, also after the forces
  /// gathered for the next step of `stepSeconds`.
  bool Sound(bool withPending, float stepSeconds) const;
  /// Back to the last sound pose, at rest, with one warning naming the body.
  void PutBack();

  /// World pose of the body's object, from Bullet.
  Vector3 ObjectPosition() const;
  Quaternion ObjectRotation() const;
  void PlaceAt(Vector3 position, Quaternion rotation, bool keepVelocity);
  void PushMaterial();  // mass, damping, gravity, kinematic flag, constraints
  // Gravity alone: goals switch it every frame, and the rest of the material stays as pushed.
  void PushGravity();
  void PushMass();
};

// The fields each step reads come first, so a visit touches few cache lines.
struct JointState {
  Joint* joint = nullptr;
  WorldState* world = nullptr;
  uint64_t serial = 0;
  BodyState* own = nullptr;
  BodyState* other = nullptr;  // null: held to the world
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  JointKind kind = JointKind::Other;
  bool framesValid = false;
  bool needsBuild = true;
  int rows = 0;  // the most solver rows it asks for, counted in WorldState::jointRows
  Quaternion pushedTarget;  // the drive target as pushed
  FieldBytes settingsFields;  // every field but the drive target, as pushed; the flush reads it every step
  Vector3 lastForce;
  Vector3 lastTorque;
  uint64_t loadStep = 0;  // the step lastForce and lastTorque were measured for
  /// The load of the last step from Bullet's feedback, the torque about the anchor.
  void MeasureLoad();
  btJointFeedback feedback;
  FieldBytes frameFields;     // fields that define the frames and the bodies, as built
  // Joint frames in the object frames (origin at the object, its rotation, no scale), kept from the
  // first build so that rebuilding after a mass change keeps the starting pose.
  btTransform frameInOwnObject = btTransform::getIdentity();
  btTransform frameInOtherObject = btTransform::getIdentity();  // world frame without a connected body
  FieldBytes attemptFields;  // frame fields at the last try to build
};

}  // namespace engine::physics_detail
