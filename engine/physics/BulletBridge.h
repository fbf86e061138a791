#pragma once
// Bullet stays behind this header: only engine/physics sources include it.

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/RigidBody.h"

#include <btBulletDynamicsCommon.h>

#include <cassert>
#include <cstdint>
#include <cstring>
#include <array>
#include <memory>
#include <type_traits>
#include <vector>

namespace engine::physics_detail {

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(Vector3 p, Quaternion q) { return btTransform(ToBt(q), ToBt(p)); }

/// The raw bytes of a component's saved fields in a fixed buffer, so a change made through a public
/// field is seen by comparing two of them without touching the heap. References count by their
/// target; one field may be left out (a joint's drive target, which is tracked on its own).
struct FieldBytes {
  static constexpr size_t kCapacity = 512;
  std::array<unsigned char, kCapacity> bytes{};
  size_t size = 0;
  bool overflow = false;  // a type too big for the buffer never compares equal

  void Clear() { size = 0, overflow = false; }
  template <class T>
  void Append(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>, "field bytes hold plain values");
    if (size + sizeof(T) > kCapacity) {
      overflow = true;
      return;
    }
    std::memcpy(bytes.data() + size, &value, sizeof(T));
    size += sizeof(T);
  }
  bool operator==(const FieldBytes& other) const {
    return !overflow && !other.overflow && size == other.size && std::memcmp(bytes.data(), other.bytes.data(), size) == 0;
  }
};

/// Where a type's saved fields lie in its objects, in field order: plain fields as byte ranges, with
/// neighbours that touch merged into one, and references, which count by their target. Found once
/// per type, so the per-step check of a component compares a few ranges instead of visiting every
/// field and its nested records.
struct FieldLayout {
  struct Piece {
    uint32_t offset = 0;
    uint32_t size = 0;
    const void* (*target)(const void* field) = nullptr;  // set for a reference
  };
  std::vector<Piece> pieces;
  size_t bytes = 0;  // of the snapshot: the plain bytes and a pointer per reference
};

struct FieldLayoutBuilder {
  FieldLayout& layout;
  const char* object;
  size_t objectSize;
  const void* skip = nullptr;

  void Add(const void* field, size_t size, const void* (*target)(const void*)) {
    size_t offset = static_cast<size_t>(static_cast<const char*>(field) - object);
    assert(offset + size <= objectSize && "a saved field lies inside its object");
    auto& pieces = layout.pieces;
    size_t bytes = target ? sizeof(void*) : size;
    layout.bytes += bytes;
    if (!target && !pieces.empty() && !pieces.back().target && pieces.back().offset + pieces.back().size == offset) {
      pieces.back().size += static_cast<uint32_t>(size);
      return;
    }
    pieces.push_back({static_cast<uint32_t>(offset), static_cast<uint32_t>(size), target});
  }
  template <class T>
  void operator()(const char*, T& field) {
    if (&field == skip) return;
    if constexpr (requires { field.get(); field.object(); }) {
      Add(&field, sizeof(void*), [](const void* f) -> const void* { return static_cast<const T*>(f)->get(); });
    } else if constexpr (requires(FieldLayoutBuilder& v) { field.Fields(v); }) {
      field.Fields(*this);
    } else {
      static_assert(std::is_trivially_copyable_v<T>, "field bytes hold plain values");
      Add(&field, sizeof(T), nullptr);
    }
  }
};

/// The layout of `T`'s fields, leaving out the member `Skip` (a pointer to member, or nullptr).
template <class T, auto Skip = nullptr>
const FieldLayout& LayoutOf(T& object) {
  static const FieldLayout layout = [&object] {
    FieldLayout built;
    const void* skip = nullptr;
    if constexpr (Skip != nullptr) skip = &(object.*Skip);
    FieldLayoutBuilder builder{built, reinterpret_cast<const char*>(&object), sizeof(T), skip};
    object.Fields(builder);
    return built;
  }();
  return layout;
}

template <class T, auto Skip = nullptr>
void ReadFieldBytes(T& object, FieldBytes& out) {
  out.Clear();
  const FieldLayout& layout = LayoutOf<T, Skip>(object);
  if (layout.bytes > FieldBytes::kCapacity) {
    out.overflow = true;
    return;
  }
  const char* base = reinterpret_cast<const char*>(&object);
  for (const FieldLayout::Piece& piece : layout.pieces) {
    if (piece.target) {
      out.Append(piece.target(base + piece.offset));
    } else {
      std::memcpy(out.bytes.data() + out.size, base + piece.offset, piece.size);
      out.size += piece.size;
    }
  }
}

/// Whether the fields still hold the bytes read before into `stored`, compared in place; `stored`
/// may carry more bytes after the fields' own (`extra`), which the caller compares.
template <class T, auto Skip = nullptr>
bool SameFieldBytes(T& object, const FieldBytes& stored, size_t extra = 0) {
  const FieldLayout& layout = LayoutOf<T, Skip>(object);
  if (stored.overflow || stored.size != layout.bytes + extra) return false;
  const char* base = reinterpret_cast<const char*>(&object);
  const unsigned char* at = stored.bytes.data();
  for (const FieldLayout::Piece& piece : layout.pieces) {
    if (piece.target) {
      const void* target = piece.target(base + piece.offset);
      if (std::memcmp(at, &target, sizeof target) != 0) return false;
      at += sizeof target;
    } else {
      if (std::memcmp(at, base + piece.offset, piece.size) != 0) return false;
      at += piece.size;
    }
  }
  return true;
}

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

struct ColliderState {
  Collider* collider = nullptr;
  WorldState* world = nullptr;
  uint64_t serial = 0;
  BodyState* owner = nullptr;                 // the body it moves with; null when static
  uint64_t ownerSerial = 0;                   // serial of the body it was built for, 0 for none
  std::unique_ptr<btCollisionShape> shape;    // user pointer: this state
  std::unique_ptr<btCollisionObject> object;  // static solids and every trigger
  btTransform localToBody = btTransform::getIdentity();  // in the owner's centre-of-mass frame
  FieldBytes builtFrom;                       // fields, shape and scale the shape was built from
  Vector3 placedPosition;                     // static: world pose it was placed at
  Quaternion placedRotation;
  uint64_t placedVersion = ~0ull;
  bool built = false;
  bool trigger = false;  // as built
  bool inWorld = false;
  float volume = 0;  // cubic metres, spreads the body's mass over its colliders
  Vector3 centerInBody;  // shape centre relative to the body's object, in its rotation frame
};

struct BodyState {
  RigidBody* body = nullptr;
  WorldState* world = nullptr;
  uint64_t serial = 0;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> rb;
  std::vector<ColliderState*> solids;    // compound children, in order
  ColliderState* direct = nullptr;       // the only solid, used as the body's shape without a compound
  std::vector<ColliderState*> triggers;  // on their own objects, carried along
  btVector3 comOffset{0, 0, 0};          // centre of mass from the object's origin, object rotation frame
  btVector3 inertiaPerKilogram{0.1f, 0.1f, 0.1f};
  Vector3 seenPosition;  // the transform's world pose after the last write-back
  Quaternion seenRotation;
  uint64_t seenVersion = ~0ull;  // the transform's pose version when seen; another means code moved it
  void Saw(const Transform& t);
  bool hasMovePosition = false;
  bool hasMoveRotation = false;
  Vector3 movePosition;
  Quaternion moveRotation;
  bool shapeDirty = true;
  bool inWorld = false;
  int depth = 0;
  btVector3 preStepVelocity{0, 0, 0};
  btVector3 preStepAngularVelocity{0, 0, 0};
  btTransform lastSoundPose = btTransform::getIdentity();  // Bullet's pose after the last sound step
  // Bullet's damping as last worked out, and the drags and step it was worked out for: goals switch
  // their gravity every frame, and pushing the material again should cost no powers.
  float dampedDrag = -1, dampedAngularDrag = -1, dampedStep = -1;
  btScalar linearDamping = 0, angularDamping = 0;
  bool warnedUnsound = false;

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
  void PushMass();
};

struct JointState {
  Joint* joint = nullptr;
  WorldState* world = nullptr;
  uint64_t serial = 0;
  BodyState* own = nullptr;
  BodyState* other = nullptr;  // null: held to the world
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  btJointFeedback feedback;
  // Joint frames in the object frames (origin at the object, its rotation, no scale), kept from the
  // first build so that rebuilding after a mass change keeps the starting pose.
  btTransform frameInOwnObject = btTransform::getIdentity();
  btTransform frameInOtherObject = btTransform::getIdentity();  // world frame without a connected body
  bool framesValid = false;
  JointKind kind = JointKind::Other;
  FieldBytes frameFields;     // fields that define the frames and the bodies, as built
  FieldBytes settingsFields;  // every field but the drive target, as pushed
  Quaternion pushedTarget;    // the drive target as pushed
  FieldBytes attemptFields;   // frame fields at the last try to build
  bool needsBuild = true;
  int rows = 0;  // the most solver rows it asks for, counted in WorldState::jointRows
  Vector3 lastForce;
  Vector3 lastTorque;
};

}  // namespace engine::physics_detail
