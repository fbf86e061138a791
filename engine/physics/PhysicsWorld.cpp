#include "engine/physics/PhysicsWorld.h"

#include "engine/app/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Prefetch.h"
#include "engine/data/Resources.h"
#include "engine/physics/BulletAllocator.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/FixedJoint.h"
#include "engine/physics/WorldState.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/PathText.h"
#include "engine/scene/SceneObject.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <cmath>
#include <limits>

namespace engine {

using namespace physics_detail;

NG_REGISTER(PhysicsSettings)

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene) {
  std::shared_ptr<PhysicsSettings> loaded;
  if (scene.hasEngine()) loaded = scene.engine().resources().Load<PhysicsSettings>(PhysicsSettings::ResourcePath);
  if (loaded) {
    settings_.layerNames = loaded->layerNames;
    settings_.layerCollisionMasks = loaded->layerCollisionMasks;
    for (int i = 0; i < Layers::Count; ++i)
      if (!settings_.layerNames[static_cast<size_t>(i)].empty())
        Layers::SetName(i, settings_.layerNames[static_cast<size_t>(i)]);
  } else if (scene.hasEngine()) {
    Log::Warning("[PhysicsWorld] Scene {0}: no {1} in the resources; every layer touches every layer",
                 scene.name(), PhysicsSettings::ResourcePath);
  }
  state_ = std::make_unique<WorldState>(*this, scene, settings_);
}

PhysicsWorld::~PhysicsWorld() = default;

Vector3 PhysicsWorld::gravity() const { return FromBt(state_->world->getGravity()); }

bool PhysicsWorld::GetLayerCollision(int a, int b) const { return state_->LayersTouch(a, b); }

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || b < 0 || a >= Layers::Count || b >= Layers::Count) return;
  auto& masks = settings_.layerCollisionMasks;
  uint32_t bitB = 1u << b, bitA = 1u << a;
  if (collide) {
    masks[static_cast<size_t>(a)] |= bitB;
    masks[static_cast<size_t>(b)] |= bitA;
  } else {
    masks[static_cast<size_t>(a)] &= ~bitB;
    masks[static_cast<size_t>(b)] &= ~bitA;
  }
}

void PhysicsWorld::FixedStep(float stepSeconds) {
  if (!(stepSeconds > 0) || !std::isfinite(stepSeconds)) return;
  WorldState& s = *state_;
  if (s.stepSeconds != stepSeconds) {
    s.stepSeconds = stepSeconds;
    for (auto& [serial, body] : s.bodies) body->PushMaterial();  // damping depends on the step
  }
  s.Flush();
  s.SyncIn();
  s.Step(stepSeconds);
  s.ProjectJoints();
  s.SyncOut();
  ++stepCount_;
  s.ReportContacts();
  s.BreakJoints();
}

double PhysicsWorld::bulletSeconds() const { return state_->bulletSeconds; }

size_t PhysicsWorld::bodyCount() const { return state_->bodies.size(); }
std::vector<const RigidBody*> PhysicsWorld::bodies() const {
  std::vector<const RigidBody*> list;
  list.reserve(state_->bodies.size());
  for (auto& [serial, body] : state_->bodies) list.push_back(body->body);
  return list;
}
size_t PhysicsWorld::jointCount() const {
  size_t n = 0;
  for (auto& [serial, joint] : state_->joints)
    if (joint->constraint) ++n;
  return n;
}

void PhysicsWorld::Flush() { state_->Flush(); }

void PhysicsWorld::Add(RigidBody& body) {
  if (body.live_) return;
  if (!(body.mass_ > 0) || !std::isfinite(body.mass_)) {
    Log::Warning("[RigidBody] {0}: a mass of {1} is not above zero; it weighs 1 kg", PathText{body.object()},
                 body.mass_);
    body.mass_ = 1;
  }
  // Fields read from a file bypass the setters; what is not finite here would reach Bullet.
  auto refuse = [&body](const char* field) {
    Log::Warning("[RigidBody] {0}: {1} is not finite; the default is used", PathText{body.object()}, field);
  };
  if (!IsFinite(body.centerOfMass_)) refuse("centerOfMass"), body.centerOfMass_ = {}, body.automaticCenterOfMass_ = true;
  if (std::isnan(body.maxAngularVelocity_)) refuse("maxAngularVelocity"), body.maxAngularVelocity_ = 7;
  if (!IsFinite(body.velocity_) || body.velocity_.magnitude() > kMaxSpeed) refuse("velocity"), body.velocity_ = {};
  if (!IsFinite(body.angularVelocity_) || body.angularVelocity_.magnitude() > kMaxSpin)
    refuse("angularVelocity"), body.angularVelocity_ = {};
  WorldState& s = *state_;
  auto state = std::make_unique<BodyState>();
  BodyState& b = *state;
  b.body = &body;
  b.world = &s;
  b.transform = &body.transform();
  b.maxSpin = body.maxAngularVelocity_;
  b.serial = s.nextSerial++;
  for (Transform* t = body.transform().parent(); t; t = t->parent()) ++b.depth;
  b.compound = std::make_unique<btCompoundShape>();
  btRigidBody::btRigidBodyConstructionInfo info(body.mass_, nullptr, b.compound.get(), btVector3(0.1f, 0.1f, 0.1f));
  b.rb = std::make_unique<btRigidBody>(info);
  b.rb->setUserIndex(static_cast<int>(ObjectKind::Body));
  b.rb->setUserPointer(&b);
  b.rb->setSleepingThresholds(0.1f, 0.1f);
  body.live_ = &b;
  s.bodies.emplace(b.serial, std::move(state));
  s.listsDirty = true;
  s.topologyDirty = true;
  s.writeBackOrderDirty = true;
  s.RebuildBody(b);
  b.rb->setLinearVelocity(ToBt(body.velocity_));
  b.rb->setAngularVelocity(ToBt(body.angularVelocity_));
  b.motionTouched = true;
  for (auto& [serial, joint] : s.joints)
    if (!joint->constraint) joint->needsBuild = true;
}

void PhysicsWorld::Remove(RigidBody& body) {
  BodyState* b = body.live_;
  if (!b) return;
  WorldState& s = *state_;
  body.velocity_ = FromBt(b->rb->getLinearVelocity());
  body.angularVelocity_ = FromBt(b->rb->getAngularVelocity());
  for (auto& [serial, joint] : s.joints)
    if (joint->own == b || joint->other == b) {
      s.ReleaseJoint(*joint);
      joint->needsBuild = true;
    }
  s.RemoveBodyFromWorld(*b);
  for (ColliderState* c : b->solids) c->owner = nullptr, c->built = false;
  for (ColliderState* c : b->triggers) {
    if (c->object && c->inWorld) s.world->removeCollisionObject(c->object.get());
    c->inWorld = false;
    c->owner = nullptr;
    c->built = false;
  }
  body.live_ = nullptr;
  s.bodies.erase(b->serial);
  s.listsDirty = true;
  s.topologyDirty = true;
  s.writeBackOrderDirty = true;
}

void PhysicsWorld::Add(Collider& collider) {
  if (collider.live_) return;
  WorldState& s = *state_;
  auto state = std::make_unique<ColliderState>();
  ColliderState& c = *state;
  c.collider = &collider;
  c.world = &s;
  c.serial = s.nextSerial++;
  collider.live_ = &c;
  s.colliders.emplace(c.serial, std::move(state));
  s.listsDirty = true;
  s.topologyDirty = true;
}

void PhysicsWorld::Remove(Collider& collider) {
  ColliderState* c = collider.live_;
  if (!c) return;
  WorldState& s = *state_;
  s.DetachCollider(*c);
  s.ForgetPairs(c->serial);
  collider.live_ = nullptr;
  s.colliders.erase(c->serial);
  s.listsDirty = true;
}

void PhysicsWorld::Add(Joint& joint) {
  if (joint.live_ || joint.broken_) return;
  WorldState& s = *state_;
  auto state = std::make_unique<JointState>();
  JointState& j = *state;
  j.joint = &joint;
  j.world = &s;
  j.serial = s.nextSerial++;
  j.kind = KindOf(joint);
  joint.live_ = &j;
  s.joints.emplace(j.serial, std::move(state));
  s.listsDirty = true;
}

void PhysicsWorld::Remove(Joint& joint) {
  JointState* j = joint.live_;
  if (!j) return;
  state_->ReleaseJoint(*j);
  joint.live_ = nullptr;
  state_->joints.erase(j->serial);
  state_->listsDirty = true;
}

namespace physics_detail {

// Processor time of this thread: a benchmark's figure that other busy processes do not inflate.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

JointKind KindOf(Joint& joint) {
  if (dynamic_cast<ConfigurableJoint*>(&joint)) return JointKind::Configurable;
  if (dynamic_cast<CharacterJoint*>(&joint)) return JointKind::Character;
  if (dynamic_cast<FixedJoint*>(&joint)) return JointKind::Fixed;
  return JointKind::Other;
}

namespace {

// Which colliders a child of a compound stands for: every shape's user pointer is its collider.
ColliderState* ColliderOf(const btCollisionObject* object, int childIndex) {
  if (object->getUserIndex() == static_cast<int>(ObjectKind::ColliderObject))
    return static_cast<ColliderState*>(object->getUserPointer());
  if (object->getUserIndex() != static_cast<int>(ObjectKind::Body)) return nullptr;
  auto* body = static_cast<BodyState*>(object->getUserPointer());
  if (body->direct) return body->direct;
  if (childIndex < 0 || childIndex >= body->compound->getNumChildShapes()) return nullptr;
  return static_cast<ColliderState*>(body->compound->getChildShape(childIndex)->getUserPointer());
}

bool ChildShapesMayTouch(const btCollisionShape* shape0, const btCollisionShape* shape1) {
  auto* a = static_cast<ColliderState*>(shape0->getUserPointer());
  auto* b = static_cast<ColliderState*>(shape1->getUserPointer());
  // A whole compound reaches here only when Bullet pairs a child with the other object's compound;
  // its children are judged when their own pairs come up. A body's stand-in shape touches nothing.
  if ((!a && shape0->isCompound()) || (!b && shape1->isCompound())) return true;
  if (!a || !b) return false;
  return a->world->CollidersMayTouch(*a, *b);
}

// The one collider an object stands for, or null for a compound of several (judged child by child).
ColliderState* SingleColliderOf(const btCollisionObject* object) {
  if (object->getUserIndex() == static_cast<int>(ObjectKind::ColliderObject))
    return static_cast<ColliderState*>(object->getUserPointer());
  if (object->getUserIndex() == static_cast<int>(ObjectKind::Body))
    return static_cast<BodyState*>(object->getUserPointer())->direct;
  return nullptr;
}

// Layers and excluded layers are asked every step, since an object's layer may change at any time;
// compounds of several colliders are judged per child pair by ChildShapesMayTouch.
struct LayerDispatcher : btCollisionDispatcher {
  explicit LayerDispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration) {
    setNearCallback(NearCallback);
  }
  void ReserveManifolds(int objects) { Ensure(m_manifoldsPtr, ManifoldBound(objects, getNumManifolds())); }
  void WalkPairsOf(btOverlappingPairCache* pairs) { pairs_ = pairs; }

  // Bullet's near callback, called for every pair in the order of the pair cache, asking for the
  // memory of the pairs a few places on: their objects, shapes and algorithms lie all over the heap.
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    static_cast<LayerDispatcher&>(dispatcher).AheadOf(pair);
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
  }
  void AheadOf(const btBroadphasePair& pair) const {
    constexpr ptrdiff_t kAhead = 4;
    if (!pairs_) return;
    const btBroadphasePairArray& all = pairs_->getOverlappingPairArray();
    if (all.size() == 0) return;
    const btBroadphasePair* first = &all[0];
    const ptrdiff_t count = all.size();
    const auto at = reinterpret_cast<uintptr_t>(&pair), begin = reinterpret_cast<uintptr_t>(first);
    if (at < begin || at >= begin + sizeof(btBroadphasePair) * static_cast<size_t>(count)) return;  // a pair from elsewhere
    const ptrdiff_t i = static_cast<ptrdiff_t>((at - begin) / sizeof(btBroadphasePair));
    if (i + 3 * kAhead < count) {
      const btBroadphasePair& ahead = first[i + 3 * kAhead];
      PrefetchLine(ahead.m_pProxy0);
      PrefetchLine(ahead.m_pProxy1);
    }
    if (i + 2 * kAhead < count) {
      const btBroadphasePair& ahead = first[i + 2 * kAhead];
      Prefetch<sizeof(btCollisionObject)>(ahead.m_pProxy0->m_clientObject);
      Prefetch<sizeof(btCollisionObject)>(ahead.m_pProxy1->m_clientObject);
      if (ahead.m_algorithm) Prefetch<128>(ahead.m_algorithm);  // the common algorithms fit in two lines
    }
    if (i + kAhead < count) {
      const btBroadphasePair& ahead = first[i + kAhead];
      for (const btBroadphaseProxy* proxy : {ahead.m_pProxy0, ahead.m_pProxy1}) {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        Prefetch<sizeof(btCompoundShape)>(object->getCollisionShape());
        Prefetch<128>(object->getUserPointer());  // a body's state as far as its one collider
      }
    }
  }

  btOverlappingPairCache* pairs_ = nullptr;
  bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
    if (!btCollisionDispatcher::needsCollision(a, b)) return false;
    ColliderState* ca = SingleColliderOf(a);
    ColliderState* cb = SingleColliderOf(b);
    return !ca || !cb || ca->world->CollidersMayTouch(*ca, *cb);
  }
};

struct ObjectInfo {
  BodyState* body = nullptr;
  bool dynamic = false;
  bool trigger = false;
  bool empty = false;
};

ObjectInfo Describe(const btCollisionObject* object) {
  ObjectInfo info;
  if (object->getUserIndex() == static_cast<int>(ObjectKind::Body)) {
    info.body = static_cast<BodyState*>(object->getUserPointer());
    info.dynamic = !info.body->body->isKinematic();
    info.empty = info.body->solids.empty();
  } else if (object->getUserIndex() == static_cast<int>(ObjectKind::ColliderObject)) {
    auto* c = static_cast<ColliderState*>(object->getUserPointer());
    info.body = c->owner;
    info.dynamic = c->owner && !c->owner->body->isKinematic();
    info.trigger = c->collider->isTrigger;
  } else {
    info.empty = true;
  }
  return info;
}

// Marks on a body's Bullet object for the broadphase filter, set as it enters the world and as its
// colliders come and go (whether code moves it changes only by leaving the world and coming back).
constexpr int kBodyTouchesNothing = 1;
constexpr int kBodyMovedByCode = 2;
int FilterMarks(const BodyState& b) {
  return (b.solids.empty() ? kBodyTouchesNothing : 0) | (b.body->isKinematic() ? kBodyMovedByCode : 0);
}

// Pairs that can never report: two non-moving or code-moved solids, colliders of one body, and
// anything with a body that has no collider (goal points must not collide).
struct OverlapFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    // Two bodies, the most pairs by far, are judged from the marks on their own objects: the
    // broadphase asks for every overlap it finds, and the bodies' states lie all over the heap.
    constexpr int kBody = static_cast<int>(ObjectKind::Body);
    if (o0->getUserIndex() == kBody && o1->getUserIndex() == kBody) {
      const int marks = o0->getUserIndex2() | o1->getUserIndex2();
      if (marks & kBodyTouchesNothing) return false;
      return !(o0->getUserIndex2() & kBodyMovedByCode) || !(o1->getUserIndex2() & kBodyMovedByCode);
    }
    ObjectInfo a = Describe(o0);
    ObjectInfo b = Describe(o1);
    if (a.empty || b.empty) return false;
    if (a.body && a.body == b.body) return false;
    if (a.dynamic || b.dynamic) return true;
    return (a.trigger || b.trigger) && (a.body || b.body);
  }
};

bool SamePose(Vector3 p, Quaternion q, Vector3 p2, Quaternion q2) { return p == p2 && q == q2; }

Vector3 AbsScale(Vector3 s) { return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}; }

// Each shape is one collider class, so the shape says which fields there are; the scale the shape
// was built at follows the fields.
void ReadColliderBytes(Collider& collider, FieldBytes& out) {
  switch (collider.shape()) {
    case Collider::Shape::Box: ReadFieldBytes(static_cast<BoxCollider&>(collider), out); break;
    case Collider::Shape::Sphere: ReadFieldBytes(static_cast<SphereCollider&>(collider), out); break;
    case Collider::Shape::Capsule: ReadFieldBytes(static_cast<CapsuleCollider&>(collider), out); break;
  }
  out.Append(AbsScale(collider.transform().lossyScale()));
}

bool SameColliderBytes(Collider& collider, const FieldBytes& stored) {
  constexpr size_t kScale = sizeof(Vector3);
  bool same = false;
  switch (collider.shape()) {
    case Collider::Shape::Box: same = SameFieldBytes(static_cast<BoxCollider&>(collider), stored, kScale); break;
    case Collider::Shape::Sphere: same = SameFieldBytes(static_cast<SphereCollider&>(collider), stored, kScale); break;
    case Collider::Shape::Capsule: same = SameFieldBytes(static_cast<CapsuleCollider&>(collider), stored, kScale); break;
  }
  if (!same) return false;
  Vector3 scale = AbsScale(collider.transform().lossyScale());
  return std::memcmp(stored.bytes.data() + stored.size - kScale, &scale, kScale) == 0;
}

// Every field but a configurable joint's drive target, which is pushed on its own.
void ReadSettingsBytes(JointState& j, FieldBytes& out) {
  switch (j.kind) {
    case JointKind::Configurable:
      ReadFieldBytes<ConfigurableJoint, &ConfigurableJoint::targetRotation>(static_cast<ConfigurableJoint&>(*j.joint), out);
      break;
    case JointKind::Character: ReadFieldBytes(static_cast<CharacterJoint&>(*j.joint), out); break;
    case JointKind::Fixed: ReadFieldBytes(static_cast<FixedJoint&>(*j.joint), out); break;
    case JointKind::Other: ReadFieldBytes(*j.joint, out); break;
  }
}

bool SameSettingsBytes(JointState& j) {
  switch (j.kind) {
    case JointKind::Configurable:
      return SameFieldBytes<ConfigurableJoint, &ConfigurableJoint::targetRotation>(
          static_cast<ConfigurableJoint&>(*j.joint), j.settingsFields);
    case JointKind::Character: return SameFieldBytes(static_cast<CharacterJoint&>(*j.joint), j.settingsFields);
    case JointKind::Fixed: return SameFieldBytes(static_cast<FixedJoint&>(*j.joint), j.settingsFields);
    case JointKind::Other: return SameFieldBytes(*j.joint, j.settingsFields);
  }
  return false;
}

constexpr float kTouchDistance = 0.01f;  // metres; closer than this a pair counts as touching
constexpr float kLimitErp = 0.8f;        // how much of a limit violation the solver corrects per step

// The world-space frame of a joint: x along the axis, y along the secondary axis made
// perpendicular, z = x × y.
btMatrix3x3 JointBasis(Vector3 axis, Vector3 secondary) {
  btVector3 x = ToBt(axis);
  if (x.length2() < 1e-10f) x = btVector3(1, 0, 0);
  x.normalize();
  btVector3 y = ToBt(secondary);
  y -= x * x.dot(y);
  if (y.length2() < 1e-10f) {
    btVector3 z;
    btPlaneSpace1(x, y, z);
  }
  y.normalize();
  btVector3 z = x.cross(y);
  return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

// The fields that place the joint's frames and pick its bodies; a change rebuilds the frames.
void ReadFrameBytes(const JointState& j, FieldBytes& out) {
  out.Clear();
  Joint& joint = *j.joint;
  FieldBytes& v = out;
  v.Append(joint.connectedBody.get());
  v.Append(joint.anchor);
  v.Append(joint.axis);
  v.Append(joint.autoConfigureConnectedAnchor);
  v.Append(joint.connectedAnchor);
  v.Append(joint.enableCollision);
  if (j.kind == JointKind::Configurable) {
    auto& c = static_cast<ConfigurableJoint&>(joint);
    v.Append(c.secondaryAxis);
    v.Append(c.configuredInWorldSpace);
  } else if (j.kind == JointKind::Character) {
    v.Append(static_cast<CharacterJoint&>(joint).swingAxis);
  }
}

bool SameBits(Quaternion a, Quaternion b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Joint fields are public, so a NaN written by code is caught here rather than handed to Bullet.
float Clean(float value) { return std::isfinite(value) ? value : 0.0f; }
btScalar Radians(float degrees) { return Clean(degrees) * static_cast<float>(M_PI / 180.0); }
float Bounce(float bounciness) { return std::clamp(Clean(bounciness), 0.0f, 1.0f); }

void SetAngularRange(btGeneric6DofSpring2Constraint& c, int axis, ConfigurableJointMotion motion, float lowDeg,
                     float highDeg) {
  switch (motion) {
    case ConfigurableJointMotion::Locked: c.setLimit(axis, 0, 0); break;
    case ConfigurableJointMotion::Limited: c.setLimit(axis, Radians(lowDeg), Radians(highDeg)); break;
    case ConfigurableJointMotion::Free: c.setLimit(axis, 1, -1); break;
  }
}

void SetLinearRange(btGeneric6DofSpring2Constraint& c, int axis, ConfigurableJointMotion motion, float limit) {
  switch (motion) {
    case ConfigurableJointMotion::Locked: c.setLimit(axis, 0, 0); break;
    case ConfigurableJointMotion::Limited: c.setLimit(axis, -std::fabs(Clean(limit)), std::fabs(Clean(limit))); break;
    case ConfigurableJointMotion::Free: c.setLimit(axis, 1, -1); break;
  }
}

// The drive's goal: this body turned by the inverse of the target, in the joint frame.
btVector3 DriveAngles(const ConfigurableJoint& cj) {
  Quaternion target = IsFinite(cj.targetRotation) ? cj.targetRotation.normalized() : Quaternion::identity();
  btVector3 angles(0, 0, 0);
  btGeneric6DofSpring2Constraint::matrixToEulerXYZ(btMatrix3x3(ToBt(Quaternion::Inverse(target))), angles);
  return angles;
}
float DriveSpring(const JointDrive& d) { return std::isfinite(d.positionSpring) ? std::max(d.positionSpring, 0.0f) : 0; }
float DriveDamper(const JointDrive& d) { return std::isfinite(d.positionDamper) ? std::max(d.positionDamper, 0.0f) : 0; }

// Bullet measures the second body's frame against the first with x-y-z Euler angles, whose middle
// angle must stay inside ±90°.
float ClampSwing(float degrees) { return std::clamp(Clean(degrees), -89.0f, 89.0f); }

}  // namespace

WorldState::WorldState(PhysicsWorld& o, Scene& sc, const PhysicsSettings& st) : owner(o), scene(sc), settings(st) {
  InstallBulletAllocator();
  gCompoundChildShapePairCallback = ChildShapesMayTouch;
  gCompoundCompoundChildShapePairCallback = ChildShapesMayTouch;
  configuration = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<LayerDispatcher>(configuration.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<ReservingSolver>();
  world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), configuration.get());
  world->setGravity(btVector3(0, -9.81f, 0));
  filter = std::make_unique<OverlapFilter>();
  world->getPairCache()->setOverlapFilterCallback(filter.get());
  static_cast<LayerDispatcher&>(*dispatcher).WalkPairsOf(world->getPairCache());
}

WorldState::~WorldState() {
  for (auto& [serial, j] : joints) {
    ReleaseJoint(*j);
    j->joint->live_ = nullptr;
  }
  for (auto& [serial, c] : colliders) {
    if (c->object && c->inWorld) world->removeCollisionObject(c->object.get());
    c->collider->live_ = nullptr;
  }
  for (auto& [serial, b] : bodies) {
    RemoveBodyFromWorld(*b);
    b->body->live_ = nullptr;
  }
}

void WorldState::CallComponents(SceneObject& object, const std::function<void(Component&)>& call) {
  // The list is copied first: a callback may add or remove components. A nested call gets its own.
  std::vector<Ref<Component>> nested;
  std::vector<Ref<Component>>& targets = callTargetsInUse ? nested : callTargets;
  bool outer = !callTargetsInUse;
  callTargetsInUse = true;
  targets.clear();
  for (auto& c : object.components()) targets.emplace_back(c.get());
  for (auto& ref : targets) {
    Component* c = ref.get();
    if (!c || !c->isActiveAndEnabled() || !c->woken()) continue;
    try {
      call(*c);
    } catch (const std::exception& error) {
      Log::Exception(error);
    } catch (...) {
      Log::Exception(fmt::format("{} on {} threw an unknown exception", c->TypeName(), c->object().name()));
    }
  }
  targets.clear();
  if (outer) callTargetsInUse = false;
}

bool WorldState::LayersTouch(int a, int b) const {
  if (a < 0 || b < 0 || a >= Layers::Count || b >= Layers::Count) return true;
  return (settings.layerCollisionMasks[static_cast<size_t>(a)] >> b & 1u) &&
         (settings.layerCollisionMasks[static_cast<size_t>(b)] >> a & 1u);
}

bool WorldState::CollidersMayTouch(const ColliderState& a, const ColliderState& b) const {
  if (a.owner && a.owner == b.owner) return false;
  int la = a.layer, lb = b.layer;
  if (!LayersTouch(la, lb)) return false;
  auto bit = [](int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; };
  return !(a.excludeLayers & bit(lb)) && !(b.excludeLayers & bit(la));
}

void ColliderState::SeeLayers() {
  layer = collider->object().layer();
  excludeLayers = collider->excludeLayers;
}

BodyState* WorldState::FindLiveBody(const Collider& collider) const {
  for (const Transform* t = &collider.transform(); t; t = t->parent())
    for (RigidBody* body : t->object().GetComponents<RigidBody>())
      if (body->live_) return body->live_;
  return nullptr;
}

void WorldState::AssignOwners() {
  topologyDirty = false;
  for (auto& [serial, c] : colliders) {
    BodyState* owner = FindLiveBody(*c->collider);
    if ((owner ? owner->serial : 0) == c->ownerSerial && c->built) continue;
    DetachCollider(*c);
    BuildCollider(*c, owner);
  }
}

void WorldState::DetachCollider(ColliderState& c) {
  looseDirty = true;
  if (c.object && c.inWorld) world->removeCollisionObject(c.object.get());
  c.inWorld = false;
  if (BodyState* b = c.owner) {
    // Bullet must not meet the shape again before the body is rebuilt at the next flush.
    if (b->direct == &c) RemoveBodyFromWorld(*b), b->rb->setCollisionShape(b->compound.get()), b->direct = nullptr;
    if (c.shape) b->compound->removeChildShape(c.shape.get());
    std::erase(b->solids, &c);
    b->rb->setUserIndex2(FilterMarks(*b));
    std::erase(b->triggers, &c);
    b->shapeDirty = true;
  }
  c.owner = nullptr;
  c.object.reset();
  c.shape.reset();
  c.built = false;
}

void WorldState::BuildCollider(ColliderState& c, BodyState* owner) {
  looseDirty = true;
  c.SeeLayers();
  Collider& col = *c.collider;
  c.ownerSerial = owner ? owner->serial : 0;
  ReadColliderBytes(col, c.builtFrom);
  Vector3 scale = AbsScale(col.transform().lossyScale());
  c.built = true;
  c.trigger = col.isTrigger;
  Vector3 p = col.shapeParameters();
  if (!IsFinite(p) || !IsFinite(col.center) || !IsFinite(scale)) {
    Log::Warning("[PhysicsWorld] {0} on {1}: size or centre is not finite; the collider is left out",
                 col.TypeName(), PathText{col.object()});
    return;  // owned by no body: only a collider listed on its body may point at it
  }
  c.owner = owner;
  constexpr float kMin = 0.0005f;
  switch (col.shape()) {
    case Collider::Shape::Box: {
      Vector3 half = AbsScale(Vector3::Scale(p, scale)) * 0.5f;
      c.shape = std::make_unique<btBoxShape>(
          btVector3(std::max(half.x, kMin), std::max(half.y, kMin), std::max(half.z, kMin)));
      c.volume = 8 * half.x * half.y * half.z;
      break;
    }
    case Collider::Shape::Sphere: {
      float r = std::max(std::fabs(p.x) * std::max({scale.x, scale.y, scale.z}), kMin);
      c.shape = std::make_unique<btSphereShape>(r);
      c.volume = 4.0f / 3.0f * static_cast<float>(M_PI) * r * r * r;
      break;
    }
    case Collider::Shape::Capsule: {
      int dir = std::clamp(static_cast<int>(p.z), 0, 2);
      float axisScale = dir == 0 ? scale.x : dir == 1 ? scale.y : scale.z;
      float across = dir == 0 ? std::max(scale.y, scale.z) : dir == 1 ? std::max(scale.x, scale.z)
                                                                      : std::max(scale.x, scale.y);
      float r = std::max(std::fabs(p.x) * across, kMin);
      float cylinder = std::max(std::fabs(p.y) * axisScale - 2 * r, 0.0f);
      if (dir == 0) c.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
      else if (dir == 1) c.shape = std::make_unique<btCapsuleShape>(r, cylinder);
      else c.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
      c.volume = static_cast<float>(M_PI) * r * r * (cylinder + 4.0f / 3.0f * r);
      break;
    }
  }
  c.shape->setUserPointer(&c);
  if (c.owner && !col.isTrigger) {
    c.owner->solids.push_back(&c);
    c.owner->rb->setUserIndex2(FilterMarks(*c.owner));
    std::sort(c.owner->solids.begin(), c.owner->solids.end(),
              [](ColliderState* a, ColliderState* b) { return a->serial < b->serial; });
    c.owner->shapeDirty = true;
    return;
  }
  // Static solids and triggers get a collision object of their own, centred on the shape.
  c.object = std::make_unique<btCollisionObject>();
  c.object->setCollisionShape(c.shape.get());
  c.object->setUserIndex(static_cast<int>(ObjectKind::ColliderObject));
  c.object->setUserPointer(&c);
  int flags = col.isTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
  flags |= c.owner ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  c.object->setCollisionFlags(flags);
  c.placedPosition = col.transform().position();
  c.placedVersion = col.transform().poseVersion();
  c.placedRotation = col.transform().rotation();
  if (c.owner) {
    c.object->setActivationState(DISABLE_DEACTIVATION);
    c.owner->triggers.push_back(&c);
    c.owner->shapeDirty = true;  // its offset from the body is worked out with the body's shape
  }
  Vector3 centre = c.placedPosition + c.placedRotation * Vector3::Scale(col.transform().lossyScale(), col.center);
  c.object->setWorldTransform(ToBt(centre, c.placedRotation));
  world->addCollisionObject(c.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  c.inWorld = true;
}

void WorldState::CheckCollider(ColliderState& c) {
  if (SameColliderBytes(*c.collider, c.builtFrom)) return;
  bool wasTrigger = c.trigger;
  DetachCollider(c);
  if (wasTrigger != c.collider->isTrigger) ForgetPairs(c.serial);  // its touches begin anew as the other kind
  BuildCollider(c, FindLiveBody(*c.collider));
}

void WorldState::ForgetPairs(uint64_t serial) {
  std::erase_if(touching, [serial](const auto& pair) { return pair.first.first == serial || pair.first.second == serial; });
}

void WorldState::RemoveBodyFromWorld(BodyState& b) {
  if (!b.inWorld) return;
  world->removeRigidBody(b.rb.get());
  b.inWorld = false;
}

void WorldState::AddBodyToWorld(BodyState& b) {
  if (b.inWorld) return;
  b.rb->setUserIndex2(FilterMarks(b));  // before the broadphase pairs it
  world->addRigidBody(b.rb.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  b.inWorld = true;
  b.PushMaterial();  // adding resets gravity and activation
}

void WorldState::RebuildBody(BodyState& b) {
  RigidBody& body = *b.body;
  for (auto& [serial, joint] : joints)
    if (joint->own == &b || joint->other == &b) {
      ReleaseJoint(*joint);
      joint->needsBuild = true;
    }
  btVector3 velocity = b.rb->getLinearVelocity(), angular = b.rb->getAngularVelocity();
  RemoveBodyFromWorld(b);

  Vector3 bodyPosition = body.transform().position();
  Quaternion bodyRotation = body.transform().rotation();
  Quaternion toBody = Quaternion::Inverse(bodyRotation);
  float totalVolume = 0;
  btVector3 weighted(0, 0, 0);
  auto centreOf = [&](ColliderState& c) {
    Transform& t = c.collider->transform();
    Vector3 world = t.position() + t.rotation() * Vector3::Scale(t.lossyScale(), c.collider->center);
    return toBody * (world - bodyPosition);
  };
  for (ColliderState* c : b.solids) {
    c->centerInBody = centreOf(*c);
    totalVolume += c->volume;
    weighted += ToBt(c->centerInBody) * c->volume;
  }
  if (body.automaticCenterOfMass_)
    b.comOffset = totalVolume > 0 ? weighted / totalVolume : btVector3(0, 0, 0);
  else
    b.comOffset = ToBt(body.centerOfMass_);
  // One collider centred on the mass centre and turned with the body is the body's shape itself:
  // a compound of one costs Bullet a pair cache per touching pair.
  b.direct = nullptr;
  if (b.solids.size() == 1) {
    ColliderState& only = *b.solids[0];
    Quaternion rel = toBody * only.collider->transform().rotation();
    btVector3 offset = ToBt(only.centerInBody) - b.comOffset;
    constexpr float kSame = 1e-6f;
    if (offset.length2() < kSame * kSame && std::fabs(rel.x) < kSame && std::fabs(rel.y) < kSame &&
        std::fabs(rel.z) < kSame)
      b.direct = &only;
  }

  auto compound = std::make_unique<btCompoundShape>();
  btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
  for (ColliderState* c : b.solids) {
    Quaternion rel = toBody * c->collider->transform().rotation();
    c->localToBody = btTransform(ToBt(rel), ToBt(c->centerInBody) - b.comOffset);
    if (!b.direct) compound->addChildShape(c->localToBody, c->shape.get());
    // Spread a kilogram over the colliders by volume; move each inertia to the centre of mass.
    float share = totalVolume > 0 ? c->volume / totalVolume : 1.0f / static_cast<float>(b.solids.size());
    btVector3 local;
    c->shape->calculateLocalInertia(share, local);
    btMatrix3x3 r = c->localToBody.getBasis();
    btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
    btMatrix3x3 rotated = r * diag * r.transpose();
    btVector3 d = c->localToBody.getOrigin();
    btMatrix3x3 shift(d.dot(d) - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(), -d.y() * d.x(),
                      d.dot(d) - d.y() * d.y(), -d.y() * d.z(), -d.z() * d.x(), -d.z() * d.y(),
                      d.dot(d) - d.z() * d.z());
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) tensor[i][k] += rotated[i][k] + shift[i][k] * share;
  }
  if (b.solids.empty()) {
    static btSphereShape standIn(0.05f);  // keeps Bullet's bounds finite; touches nothing
    compound->addChildShape(btTransform::getIdentity(), &standIn);
    b.inertiaPerKilogram = btVector3(0.1f, 0.1f, 0.1f);  // a 0.5 m ball
  } else {
    // Off-diagonal terms are dropped: bodies are built from shapes near their own axes.
    b.inertiaPerKilogram = btVector3(std::max(tensor[0][0], 1e-6f), std::max(tensor[1][1], 1e-6f),
                                     std::max(tensor[2][2], 1e-6f));
  }
  if (b.direct) {
    b.direct->localToBody = btTransform::getIdentity();
    b.comOffset = ToBt(b.direct->centerInBody);
    b.rb->setCollisionShape(b.direct->shape.get());
  } else {
    b.rb->setCollisionShape(compound.get());
  }
  b.compound = std::move(compound);
  for (ColliderState* c : b.triggers) {
    Quaternion rel = toBody * c->collider->transform().rotation();
    c->localToBody = btTransform(ToBt(rel), ToBt(centreOf(*c)) - b.comOffset);
  }
  btTransform pose = ToBt(bodyPosition, bodyRotation) * btTransform(btQuaternion::getIdentity(), b.comOffset);
  b.rb->setWorldTransform(pose);
  b.rb->setInterpolationWorldTransform(pose);
  b.lastSoundPose = pose;
  b.rb->setLinearVelocity(velocity);
  b.rb->setAngularVelocity(angular);
  b.motionTouched = true;
  b.Saw(body.transform());
  b.shapeDirty = false;
  b.PushMass();
  AddBodyToWorld(b);
  if (velocity.length2() > 0 || angular.length2() > 0) b.rb->activate(true);
}

void WorldState::ReleaseJoint(JointState& j) {
  if (!j.constraint) return;
  if (j.loadStep != stepIndex) j.MeasureLoad();  // what it carried last stays readable
  world->removeConstraint(j.constraint.get());
  jointRows -= j.rows;
  j.rows = 0;
  j.constraint.reset();
  j.own = j.other = nullptr;
}

bool WorldState::BuildJoint(JointState& j) {
  Joint& joint = *j.joint;
  j.needsBuild = false;
  RigidBody* ownBody = joint.object().GetComponent<RigidBody>();
  if (!ownBody || !ownBody->live_) return false;
  RigidBody* otherBody = joint.connectedBody.get();
  if (otherBody == ownBody) {
    Log::Warning("[PhysicsWorld] {0} on {1}: connected to its own body; it holds nothing", joint.TypeName(),
                 PathText{joint.object()});
    return false;
  }
  if (otherBody && !otherBody->live_) return false;
  BodyState& own = *ownBody->live_;
  BodyState* other = otherBody ? otherBody->live_ : nullptr;

  FieldBytes frames;
  ReadFrameBytes(j, frames);
  if (!j.framesValid || !(frames == j.frameFields)) {
    if (!IsFinite(joint.anchor) || !IsFinite(joint.axis) || !IsFinite(joint.connectedAnchor)) {
      Log::Warning("[PhysicsWorld] {0} on {1}: anchor or axis is not finite; it holds nothing", joint.TypeName(),
                   PathText{joint.object()});
      return false;
    }
    Transform& t = ownBody->transform();
    Vector3 secondary = Vector3::up();
    bool worldAxes = false;
    if (j.kind == JointKind::Configurable) {
      auto& c = static_cast<ConfigurableJoint&>(joint);
      secondary = c.secondaryAxis, worldAxes = c.configuredInWorldSpace;
    }
    if (j.kind == JointKind::Character) secondary = static_cast<CharacterJoint&>(joint).swingAxis;
    if (!IsFinite(secondary)) secondary = Vector3::up();
    Quaternion axesRotation = worldAxes ? Quaternion::identity() : t.rotation();
    btMatrix3x3 basis = JointBasis(axesRotation * joint.axis, axesRotation * secondary);
    Vector3 anchorWorld = t.TransformPoint(joint.anchor);
    btTransform jointWorld(basis, ToBt(anchorWorld));
    btTransform ownPose = ToBt(t.position(), t.rotation());
    j.frameInOwnObject = ownPose.inverse() * jointWorld;
    btTransform otherWorld = jointWorld;
    if (otherBody) {
      Transform& ot = otherBody->transform();
      if (joint.autoConfigureConnectedAnchor)
        joint.connectedAnchor = ot.InverseTransformPoint(anchorWorld);
      else
        otherWorld.setOrigin(ToBt(ot.TransformPoint(joint.connectedAnchor)));
      j.frameInOtherObject = ToBt(ot.position(), ot.rotation()).inverse() * otherWorld;
    } else {
      if (joint.autoConfigureConnectedAnchor)
        joint.connectedAnchor = anchorWorld;
      else
        otherWorld.setOrigin(ToBt(joint.connectedAnchor));
      j.frameInOtherObject = otherWorld;
    }
    j.framesValid = true;
    ReadFrameBytes(j, j.frameFields);
  }

  btTransform ownFrame = btTransform(btQuaternion::getIdentity(), own.comOffset).inverse() * j.frameInOwnObject;
  btTransform otherFrame = other ? btTransform(btQuaternion::getIdentity(), other->comOffset).inverse() *
                                       j.frameInOtherObject
                                 : j.frameInOtherObject;
  btRigidBody& a = other ? *other->rb : btTypedConstraint::getFixedBody();
  // Bullet's first body is the connected one, so its angles are those of this body in the joint frame.
  j.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(a, *own.rb, otherFrame, ownFrame, RO_XYZ);
  j.constraint->setJointFeedback(&j.feedback);
  j.constraint->enableFeedback(true);
  for (int axis = 0; axis < 6; ++axis) j.constraint->setParam(BT_CONSTRAINT_STOP_ERP, kLimitErp, axis);
  j.own = &own;
  j.other = other;
  j.loadStep = stepIndex;  // no step has loaded it yet: the last values stand
  PushJointSettings(j);
  world->addConstraint(j.constraint.get(), !joint.enableCollision);
  own.rb->activate(true);
  if (other) other->rb->activate(true);
  ReadSettingsBytes(j, j.settingsFields);
  return true;
}

void WorldState::PushJointSettings(JointState& j) {
  btGeneric6DofSpring2Constraint& c = *j.constraint;
  Joint& joint = *j.joint;
  for (int axis = 0; axis < 6; ++axis) c.enableSpring(axis, false);
  if (j.kind == JointKind::Configurable) {
    auto* cj = static_cast<ConfigurableJoint*>(&joint);
    SetLinearRange(c, 0, cj->xMotion, cj->linearLimit.limit);
    SetLinearRange(c, 1, cj->yMotion, cj->linearLimit.limit);
    SetLinearRange(c, 2, cj->zMotion, cj->linearLimit.limit);
    SetAngularRange(c, 3, cj->angularXMotion, cj->lowAngularXLimit.limit, cj->highAngularXLimit.limit);
    float y = ClampSwing(std::fabs(cj->angularYLimit.limit));
    SetAngularRange(c, 4, cj->angularYMotion, -y, y);
    float z = std::fabs(Clean(cj->angularZLimit.limit));
    SetAngularRange(c, 5, cj->angularZMotion, -z, z);
    for (int axis = 0; axis < 3; ++axis) c.setBounce(axis, Bounce(cj->linearLimit.bounciness));
    c.setBounce(3, Bounce(std::max(cj->lowAngularXLimit.bounciness, cj->highAngularXLimit.bounciness)));
    c.setBounce(4, Bounce(cj->angularYLimit.bounciness));
    c.setBounce(5, Bounce(cj->angularZLimit.bounciness));

    btVector3 angles = DriveAngles(*cj);
    j.pushedTarget = cj->targetRotation;
    const JointDrive* drives[3] = {&cj->angularXDrive, &cj->angularYZDrive, &cj->angularYZDrive};
    for (int i = 0; i < 3; ++i) {
      const JointDrive& d = *drives[i];
      int axis = 3 + i;
      float spring = DriveSpring(d), damper = DriveDamper(d);
      if (spring <= 0 && damper <= 0) continue;
      btVector3 axisWorld = c.getAxis(i);
      if (d.useAcceleration) {
        // Acceleration drives scale by the inertia the joint sees about its axis.
        btScalar inverse = axisWorld.dot(j.own->rb->getInvInertiaTensorWorld() * axisWorld);
        if (j.other) inverse += axisWorld.dot(j.other->rb->getInvInertiaTensorWorld() * axisWorld);
        btScalar inertia = inverse > 0 ? 1 / inverse : 0;
        spring *= inertia;
        damper *= inertia;
      }
      if (d.maximumForce < std::numeric_limits<float>::max()) {
        // Bullet's spring has no force cap: soften it so that spring × error stays under the cap.
        float error = std::fabs(c.getAngle(i) - angles[i]);
        float cap = std::max(d.maximumForce, 0.0f);
        if (error * spring > cap) spring = error > 0 ? cap / error : spring;
      }
      c.enableSpring(axis, true);
      c.setStiffness(axis, spring);
      c.setDamping(axis, damper);
      c.setEquilibriumPoint(axis, angles[i]);
    }
  } else if (j.kind == JointKind::Character) {
    auto* ch = static_cast<CharacterJoint*>(&joint);
    for (int axis = 0; axis < 3; ++axis) c.setLimit(axis, 0, 0);
    c.setLimit(3, Radians(ch->lowTwistLimit.limit), Radians(ch->highTwistLimit.limit));
    float s1 = ClampSwing(std::fabs(ch->swing1Limit.limit));
    float s2 = std::fabs(Clean(ch->swing2Limit.limit));
    c.setLimit(4, Radians(-s1), Radians(s1));
    c.setLimit(5, Radians(-s2), Radians(s2));
    c.setBounce(3, Bounce(std::max(ch->lowTwistLimit.bounciness, ch->highTwistLimit.bounciness)));
    c.setBounce(4, Bounce(ch->swing1Limit.bounciness));
    c.setBounce(5, Bounce(ch->swing2Limit.bounciness));
  } else {
    for (int axis = 0; axis < 6; ++axis) c.setLimit(axis, 0, 0);
  }
  const int rows = RowBound(c);
  jointRows += rows - j.rows;
  j.rows = rows;
}

void WorldState::PushDriveTarget(JointState& j) {
  auto& cj = static_cast<ConfigurableJoint&>(*j.joint);
  btVector3 angles = DriveAngles(cj);
  const JointDrive* drives[3] = {&cj.angularXDrive, &cj.angularYZDrive, &cj.angularYZDrive};
  for (int i = 0; i < 3; ++i)
    if (DriveSpring(*drives[i]) > 0 || DriveDamper(*drives[i]) > 0) j.constraint->setEquilibriumPoint(3 + i, angles[i]);
  j.pushedTarget = cj.targetRotation;
}

void WorldState::CheckJoint(JointState& j) {
  Joint& joint = *j.joint;
  static thread_local FieldBytes frames;
  if (j.constraint) {
    // The settings hold every frame field and were read when the frames last were: while they are
    // the same, so are the frames, and those need no reading of their own.
    const bool sameSettings = SameSettingsBytes(j);
    if (!sameSettings) ReadFrameBytes(j, frames);
    if (!sameSettings && !(frames == j.frameFields)) {
      ReleaseJoint(j);
      j.framesValid = false;
      j.needsBuild = true;
    } else {
      bool capped = false;
      bool targetMoved = false;
      if (j.kind == JointKind::Configurable) {
        auto& cj = static_cast<ConfigurableJoint&>(joint);
        // A capped drive's spring depends on how far the joint is from its target, so it is pushed every step.
        capped = cj.angularXDrive.useAcceleration || cj.angularYZDrive.useAcceleration ||
                 cj.angularXDrive.maximumForce < std::numeric_limits<float>::max() ||
                 cj.angularYZDrive.maximumForce < std::numeric_limits<float>::max();
        targetMoved = !SameBits(cj.targetRotation, j.pushedTarget);
      }
      if (capped || !sameSettings) {
        PushJointSettings(j);
        ReadSettingsBytes(j, j.settingsFields);
        j.own->rb->activate(true);
      } else if (targetMoved) {
        PushDriveTarget(j);
        j.own->rb->activate(true);
      }
      return;
    }
  }
  ReadFrameBytes(j, frames);
  if (!j.needsBuild) {
    // An unbuilt joint waits for its bodies; a new connected body or anchor is worth another try.
    if (!(frames == j.attemptFields)) j.needsBuild = true;
  }
  if (j.needsBuild) {
    j.attemptFields = frames;
    BuildJoint(j);
  }
}

namespace {

// The per-step loops visit every body, collider and joint, and a crowd's worth of them is more than
// the cache keeps from one step to the next. Each loop asks for the memory of the items a few places
// ahead, in stages: the state itself, then what it points at, then what that points at, so a visit
// seldom waits on memory.
constexpr size_t kAhead = 4;  // items between two stages

void AheadOfBodies(const std::vector<BodyState*>& list, size_t i) {
  if (i + 3 * kAhead < list.size()) {
    Prefetch<128>(list[i + 3 * kAhead]);
    PrefetchLine(&list[i + 3 * kAhead]->preStepVelocity);
  }
  if (i + 2 * kAhead < list.size()) {
    const BodyState& b = *list[i + 2 * kAhead];
    Prefetch<sizeof(btRigidBody)>(b.rb.get());
    Prefetch<sizeof(Transform)>(b.transform);
  }
}

// The write-back reads a body's pose from Bullet and its parent's transform, one pointer further
// than the other loops, so it starts a stage earlier.
void AheadOfWriteBack(const std::vector<BodyState*>& list, size_t i) {
  const size_t n = list.size();
  if (i + 4 * kAhead < n) {
    Prefetch<128>(list[i + 4 * kAhead]);
    PrefetchLine(&list[i + 4 * kAhead]->lastSoundPose);
  }
  if (i + 3 * kAhead < n) {
    const BodyState& b = *list[i + 3 * kAhead];
    Prefetch<136>(b.rb.get());  // its world transform lies at the start
    Prefetch<2 * sizeof(btVector3)>(&b.rb->getLinearVelocity());  // and the spin, for the post-step checks
    Prefetch<sizeof(Transform)>(b.transform);
  }
  if (i + kAhead < n)
    if (const Transform* parent = list[i + kAhead]->transform->parent()) Prefetch<sizeof(Transform)>(parent);
}

void AheadOfColliders(const std::vector<ColliderState*>& list, size_t i) {
  if (i + 3 * kAhead < list.size()) {
    const ColliderState* c = list[i + 3 * kAhead];
    Prefetch<offsetof(ColliderState, builtFrom) + offsetof(FieldBytes, bytes) + 64>(c);
  }
  if (i + 2 * kAhead < list.size()) Prefetch<sizeof(BoxCollider)>(list[i + 2 * kAhead]->collider);
  if (i + kAhead < list.size()) Prefetch<sizeof(Transform)>(&list[i + kAhead]->collider->transform());
}

void AheadOfJoints(const std::vector<JointState*>& list, size_t i) {
  if (i + 3 * kAhead < list.size()) {
    const JointState& j = *list[i + 3 * kAhead];
    Prefetch<offsetof(JointState, settingsFields) + offsetof(FieldBytes, bytes) + 320>(&j);
  }
  if (i + 2 * kAhead < list.size()) {
    const JointState& j = *list[i + 2 * kAhead];
    Prefetch<sizeof(ConfigurableJoint)>(j.joint);
    if (j.constraint) Prefetch<512>(j.constraint.get());
  }
  if (i + kAhead < list.size()) {
    const JointState& j = *list[i + kAhead];
    Prefetch<sizeof(ObjectLife)>(j.joint->connectedBody.LifeHandle().get());
    if (j.own) Prefetch<128>(j.own->rb.get());
    if (j.other) Prefetch<128>(j.other->rb.get());
  }
}

}  // namespace

void WorldState::RefreshLists() {
  if (!listsDirty) return;
  bodyList.clear();
  colliderList.clear();
  jointList.clear();
  for (auto& [serial, b] : bodies) bodyList.push_back(b.get());
  for (auto& [serial, c] : colliders) colliderList.push_back(c.get());
  for (auto& [serial, j] : joints) jointList.push_back(j.get());
  listsDirty = false;
  looseDirty = true;
  jointPassesFound = false;  // they may name states that are gone
}

bool WorldState::MayBreak(const Joint& joint) {
  // The largest float means never; NaN compares false either way and never breaks the joint.
  auto never = [](float limit) { return !(limit < std::numeric_limits<float>::max()); };
  return !never(joint.breakForce) || !never(joint.breakTorque);
}

void WorldState::Flush() {
  RefreshLists();
  if (topologyDirty) AssignOwners();
  for (size_t i = 0; i < colliderList.size(); ++i) {
    AheadOfColliders(colliderList, i);
    ColliderState& c = *colliderList[i];
    if (!c.built) continue;
    CheckCollider(c);
    c.SeeLayers();
  }
  for (BodyState* b : bodyList)
    if (b->shapeDirty) RebuildBody(*b);
  ++flushMark;
  projecting.clear();
  projectionBodies.clear();
  breakable.clear();
  auto joins = [this](BodyState* b) {
    if (b && b->projectionMark != flushMark) b->projectionMark = flushMark, projectionBodies.push_back(b);
  };
  for (size_t i = 0; i < jointList.size(); ++i) {
    AheadOfJoints(jointList, i);
    JointState& j = *jointList[i];
    CheckJoint(j);
    if (!j.constraint) continue;
    // Nothing runs between here and the passes after the step, so the fields read now still hold there.
    bool projects = j.kind == JointKind::Configurable
                        ? static_cast<ConfigurableJoint&>(*j.joint).projectionMode == JointProjectionMode::PositionAndRotation
                        : j.kind == JointKind::Character && static_cast<CharacterJoint&>(*j.joint).enableProjection;
    if (projects) {
      projecting.push_back(&j);
      joins(j.own);
      joins(j.other);
    }
    if (MayBreak(*j.joint)) breakable.push_back(&j);
  }
  jointPassesFound = true;
}

void WorldState::SyncIn() {
  RefreshLists();
  for (size_t i = 0; i < bodyList.size(); ++i) {
    AheadOfBodies(bodyList, i);
    BodyState& b = *bodyList[i];
    Transform& t = *b.transform;
    if (t.poseVersion() != b.seenVersion) {
      Vector3 p = t.position();
      Quaternion q = t.rotation();
      // Setting the pose it already has is no move: Bullet keeps its own, finer pose.
      if (!SamePose(p, q, b.seenPosition, b.seenRotation)) b.PlaceAt(p, q, true);  // game code moved it
      b.Saw(t);
    }
    if (b.hasMovePosition || b.hasMoveRotation) {
      Vector3 target = b.hasMovePosition ? b.movePosition : b.ObjectPosition();
      Quaternion turn = b.hasMoveRotation ? b.moveRotation : b.ObjectRotation();
      if (b.body->isKinematic()) {
        // Bullet derives a kinematic body's velocity from where it was to where it is put.
        b.rb->setWorldTransform(ToBt(target, turn) * btTransform(btQuaternion::getIdentity(), b.comOffset));
        b.motionTouched = true;
      } else {
        b.PlaceAt(target, turn, true);
      }
      b.hasMovePosition = b.hasMoveRotation = false;
      b.rb->activate(true);
    }
    // What would blow up in this step is stopped before the solver hands it to the neighbours. A body
    // nothing touched since the check after the last step is as sound as it was then, with no pushes.
    if (b.motionTouched) {
      if (!b.Sound(true, stepSeconds)) b.PutBack();
      b.motionTouched = false;
    }
    b.preStepVelocity = b.rb->getLinearVelocity();
    b.preStepAngularVelocity = b.rb->getAngularVelocity();
    for (ColliderState* c : b.triggers)
      if (c->object) c->object->setWorldTransform(b.rb->getWorldTransform() * c->localToBody);
  }
  if (looseDirty) {
    looseColliders.clear();
    for (ColliderState* c : colliderList)
      if (!c->owner && c->object) looseColliders.push_back(c);
    looseDirty = false;
  }
  for (ColliderState* cp : looseColliders) {
    ColliderState& c = *cp;
    Transform& t = c.collider->transform();
    if (t.poseVersion() == c.placedVersion) continue;
    c.placedVersion = t.poseVersion();
    Vector3 p = t.position();
    Quaternion q = t.rotation();
    if (SamePose(p, q, c.placedPosition, c.placedRotation)) continue;
    c.placedPosition = p;
    c.placedRotation = q;
    Vector3 centre = p + q * Vector3::Scale(t.lossyScale(), c.collider->center);
    c.object->setWorldTransform(ToBt(centre, q));
  }
}

void WorldState::Step(float dt) {
  solver->SetJointBounds(world->getNumConstraints(), jointRows);
  static_cast<LayerDispatcher&>(*dispatcher).ReserveManifolds(world->getNumCollisionObjects());
  double before = ThreadCpuSeconds();
  world->stepSimulation(dt, 0, dt);
  bulletSeconds += ThreadCpuSeconds() - before;
  ++stepIndex;
  RefreshLists();
  // Projection reads and moves only the bodies its joints join: those are checked now, the rest in
  // the write-back's walk, which visits them anyway.
  postStepDeferred = jointPassesFound;
  if (postStepDeferred) {
    for (BodyState* b : projectionBodies) AfterStep(*b);
    return;
  }
  for (size_t i = 0; i < bodyList.size(); ++i) {
    AheadOfBodies(bodyList, i);
    AfterStep(*bodyList[i]);
  }
}

void WorldState::AfterStep(BodyState& b) {
  float limit = b.maxSpin;
  btVector3 w = b.rb->getAngularVelocity();
  if (limit >= 0 && w.length2() > limit * limit) b.rb->setAngularVelocity(w * (limit / w.length()));
  if (b.Sound(false, stepSeconds))
    b.lastSoundPose = b.rb->getWorldTransform();
  else
    b.PutBack();
}

void WorldState::ProjectJoints() {
  RefreshLists();
  const bool found = jointPassesFound;
  const std::vector<JointState*>& list = found ? projecting : jointList;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!found) AheadOfJoints(list, i);
    JointState& j = *list[i];
    if (!j.constraint || j.own->body->isKinematic()) continue;
    float distance = 0;
    if (j.kind == JointKind::Configurable) {
      auto* cj = static_cast<ConfigurableJoint*>(j.joint);
      if (cj->projectionMode != JointProjectionMode::PositionAndRotation) continue;
      distance = cj->projectionDistance;
    } else if (j.kind == JointKind::Character) {
      auto* ch = static_cast<CharacterJoint*>(j.joint);
      if (!ch->enableProjection) continue;
      distance = ch->projectionDistance;
    } else {
      continue;
    }
    // Pull this body back along the anchor gap when the solver let it drift too far.
    btTransform ownFrame = j.own->rb->getWorldTransform() * j.constraint->getFrameOffsetB();
    btTransform otherFrame = (j.other ? j.other->rb->getWorldTransform() : btTransform::getIdentity()) *
                             j.constraint->getFrameOffsetA();
    btVector3 gap = otherFrame.getOrigin() - ownFrame.getOrigin();
    float length = gap.length();
    if (!(length > std::max(distance, 0.0f))) continue;
    btTransform pose = j.own->rb->getWorldTransform();
    pose.setOrigin(pose.getOrigin() + gap * ((length - std::max(distance, 0.0f)) / length));
    j.own->rb->setWorldTransform(pose);
    j.own->rb->setInterpolationWorldTransform(pose);
    j.own->motionTouched = true;  // moved after its check
  }
}

void WorldState::SyncOut() {
  if (writeBackOrderDirty) {
    writeBackOrder.clear();
    for (auto& [serial, b] : bodies) writeBackOrder.push_back(b.get());
    std::stable_sort(writeBackOrder.begin(), writeBackOrder.end(),
                     [](BodyState* a, BodyState* b) { return a->depth < b->depth; });
    writeBackOrderDirty = false;
  }
  const bool checks = postStepDeferred;
  postStepDeferred = false;
  for (size_t i = 0; i < writeBackOrder.size(); ++i) {
    AheadOfWriteBack(writeBackOrder, i);
    BodyState* b = writeBackOrder[i];
    if (checks && b->projectionMark != flushMark) AfterStep(*b);
    Transform& t = *b->transform;
    t.SetPositionAndRotation(b->ObjectPosition(), b->ObjectRotation());
    b->Saw(t);
  }
}

namespace {

// Grows a kept buffer with room to spare, so a crowd reaching a new peak of contacts seldom
// reallocates in a settled frame.
template <class T>
void Headroom(std::vector<T>& buffer, size_t needed) {
  if (buffer.capacity() < needed) buffer.reserve(2 * needed);
}

}  // namespace

void WorldState::ReportContacts() {
  foundPoints.clear();
  int manifolds = dispatcher->getNumManifolds();
  // Every pair has a point, so the points bound the touching pairs; the world's own bound on
  // manifolds, four points each, bounds the points and keeps a crowd closing in from growing the
  // lists mid-play.
  const size_t pointBound = ContactPointBound(world->getNumCollisionObjects(), manifolds);
  Headroom(foundPoints, pointBound);
  Headroom(touching, pointBound);
  Headroom(touchingNext, pointBound);
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& pt = m->getContactPoint(k);
      ColliderState* c0 = ColliderOf(m->getBody0(), pt.m_index0);
      ColliderState* c1 = ColliderOf(m->getBody1(), pt.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      bool swapped = c0->serial > c1->serial;
      FoundPoint& f = foundPoints.emplace_back();
      f.key = swapped ? PairKey{c1->serial, c0->serial} : PairKey{c0->serial, c1->serial};
      f.order = static_cast<uint32_t>(foundPoints.size());
      f.a = swapped ? c1 : c0;
      f.b = swapped ? c0 : c1;
      f.point = &pt;
      f.swapped = swapped;
    }
  }
  // Pairs in serial order, their points in manifold order: callbacks run in a repeatable order.
  std::sort(foundPoints.begin(), foundPoints.end(),
            [](const FoundPoint& x, const FoundPoint& y) { return x.key != y.key ? x.key < y.key : x.order < y.order; });

  touchingNext.clear();
  eventCount = 0;
  for (size_t first = 0, end = 0; first < foundPoints.size(); first = end) {
    const PairKey key = foundPoints[first].key;
    bool close = false;
    for (end = first; end < foundPoints.size() && foundPoints[end].key == key; ++end)
      close |= foundPoints[end].point->getDistance() <= kTouchDistance;
    ColliderState* a = foundPoints[end - 1].a;
    ColliderState* b = foundPoints[end - 1].b;
    auto was = std::lower_bound(touching.begin(), touching.end(), key,
                                [](const auto& pair, const PairKey& k) { return pair.first < k; });
    bool wasTouching = was != touching.end() && was->first == key;
    if (!wasTouching && !close) continue;  // points within the margin, not yet touching
    bool trigger = a->collider->isTrigger || b->collider->isTrigger;
    touchingNext.emplace_back(key, trigger);
    if (wasTouching) continue;
    if (eventCount == events.size()) {
      // Slots are for the pairs that begin in a step, a few of all the touching ones: one for every
      // fourth object at first, then they double, each with room for a manifold's four points.
      events.resize(std::max<size_t>(std::max<size_t>(64, static_cast<size_t>(world->getNumCollisionObjects()) / 4),
                                     2 * events.size()));
      for (size_t i = eventCount; i < events.size(); ++i) {
        events[i].forA.contacts.reserve(4);
        events[i].forB.contacts.reserve(4);
      }
    }
    ContactEvent& e = events[eventCount++];
    e.a = a->collider;
    e.b = b->collider;
    e.trigger = trigger;
    e.forA.contacts.clear();
    e.forB.contacts.clear();
    if (trigger) continue;
    auto velocityAt = [](ColliderState* c, const btVector3& p) {
      if (!c->owner) return btVector3(0, 0, 0);
      btVector3 r = p - c->owner->rb->getCenterOfMassPosition();
      return c->owner->preStepVelocity + c->owner->preStepAngularVelocity.cross(r);
    };
    btVector3 impulse(0, 0, 0), relative(0, 0, 0);
    for (size_t i = first; i < end; ++i) {
      const btManifoldPoint* pt = foundPoints[i].point;
      // Bullet's normal points from body 1 to body 0; turn it to point at side a.
      btVector3 normal = foundPoints[i].swapped ? -pt->m_normalWorldOnB : pt->m_normalWorldOnB;
      btVector3 point = (pt->getPositionWorldOnA() + pt->getPositionWorldOnB()) * 0.5f;
      impulse += normal * pt->getAppliedImpulse();
      if (e.forA.contacts.empty()) relative = velocityAt(b, point) - velocityAt(a, point);
      e.forA.contacts.push_back({FromBt(point), FromBt(normal), pt->getDistance(), a->collider, b->collider});
      e.forB.contacts.push_back({FromBt(point), FromBt(-normal), pt->getDistance(), b->collider, a->collider});
    }
    e.forA.collider = b->collider;
    e.forA.object = &b->collider->object();
    e.forA.rigidbody = b->owner ? b->owner->body : nullptr;
    e.forA.relativeVelocity = FromBt(relative);
    e.forA.impulse = FromBt(impulse);
    e.forB.collider = a->collider;
    e.forB.object = &a->collider->object();
    e.forB.rigidbody = a->owner ? a->owner->body : nullptr;
    e.forB.relativeVelocity = FromBt(-relative);
    e.forB.impulse = FromBt(-impulse);
  }
  touching.swap(touchingNext);

  // The collider's own object hears it, then the body's object when that is another one.
  auto deliver = [this](Collider& self, const std::function<void(Component&)>& call) {
    SceneObject& object = self.object();
    CallComponents(object, call);
    if (RigidBody* body = self.attachedRigidbody(); body && &body->object() != &object)
      CallComponents(body->object(), call);
  };
  for (size_t i = 0; i < eventCount; ++i) {
    ContactEvent& e = events[i];
    for (int side = 0; side < 2; ++side) {
      Collider* self = (side == 0 ? e.a : e.b).get();
      Collider* other = (side == 0 ? e.b : e.a).get();
      if (!self || !other) continue;
      if (e.trigger) {
        deliver(*self, [other](Component& c) { c.OnTrigger(*other); });
      } else {
        const Collision& collision = side == 0 ? e.forA : e.forB;
        deliver(*self, [&collision](Component& c) { c.OnCollision(collision); });
      }
    }
  }
  for (size_t i = 0; i < eventCount; ++i) events[i].a = events[i].b = nullptr;  // no life handles kept
}

void WorldState::BreakJoints() {
  std::vector<std::pair<Ref<Joint>, float>> broken;
  // A callback of this step may have removed joints; then every joint is looked at again.
  const bool found = jointPassesFound && !listsDirty;
  RefreshLists();
  const std::vector<JointState*>& list = found ? breakable : jointList;
  for (size_t i = 0; i < list.size(); ++i) {
    AheadOfJoints(list, i);
    JointState& j = *list[i];
    if (!j.constraint) continue;
    Joint& joint = *j.joint;
    j.MeasureLoad();
    float f = ToBt(j.lastForce).length(), tq = ToBt(j.lastTorque).length();
    if (joint.breakForce <= 0 || f > joint.breakForce || tq > joint.breakTorque) broken.emplace_back(&joint, f);
  }
  for (auto& [ref, force] : broken) {
    Joint* joint = ref.get();
    if (!joint || !joint->live_) continue;
    JointState* j = joint->live_;
    ReleaseJoint(*j);
    joint->live_ = nullptr;
    joint->broken_ = true;
    joints.erase(j->serial);
    listsDirty = true;
    float reported = force;
    CallComponents(joint->object(), [reported](Component& c) { c.OnJointBreak(reported); });
    if (Joint* still = ref.get()) scene.Destroy(*still);
  }
}

void JointState::MeasureLoad() {
  loadStep = world->stepIndex;
  if (!constraint) return;  // the last values stand
  btVector3 force = feedback.m_appliedForceBodyB;
  // The torque Bullet reports is about this body's centre of mass; the joint's torque is about the anchor.
  btVector3 anchor = (own->rb->getWorldTransform() * constraint->getFrameOffsetB()).getOrigin();
  btVector3 lever = anchor - own->rb->getCenterOfMassPosition();
  btVector3 torque = feedback.m_appliedTorqueBodyB - lever.cross(force);
  lastForce = FromBt(force);
  lastTorque = FromBt(torque);
}

// ---- BodyState -------------------------------------------------------------------------------

namespace {
// A NaN or an infinity in any component makes the squared length NaN or infinite, which the
// comparison refuses: no separate test for finite values is needed.
bool Within(const btVector3& v, float bound) { return v.length2() <= bound * bound; }
}  // namespace

Vector3 BodyState::ObjectPosition() const {
  const btTransform& t = rb->getWorldTransform();
  return FromBt(t.getOrigin() - t.getBasis() * comOffset);
}

void BodyState::Saw(const Transform& t) {
  seenPosition = t.position();
  seenRotation = t.rotation();
  seenVersion = t.poseVersion();
}

Quaternion BodyState::ObjectRotation() const { return FromBt(rb->getWorldTransform().getRotation()); }

void BodyState::PlaceAt(Vector3 position, Quaternion rotation, bool keepVelocity) {
  btTransform pose = ToBt(position, rotation) * btTransform(btQuaternion::getIdentity(), comOffset);
  rb->setWorldTransform(pose);
  rb->setInterpolationWorldTransform(pose);
  if (Within(pose.getOrigin(), kMaxDistance)) lastSoundPose = pose;
  if (!keepVelocity) {
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
  }
  if (inWorld) world->world->updateSingleAabb(rb.get());
  rb->activate(true);
  motionTouched = true;
}

bool BodyState::Sound(bool withPending, float stepSeconds) const {
  const btTransform& t = rb->getWorldTransform();
  const btMatrix3x3& basis = t.getBasis();
  if (!Within(t.getOrigin(), kMaxDistance) || !Within(basis[0], 2) || !Within(basis[1], 2) || !Within(basis[2], 2))
    return false;
  btVector3 v = rb->getLinearVelocity(), w = rb->getAngularVelocity();
  if (withPending) {
    v += rb->getTotalForce() * (rb->getInvMass() * stepSeconds);
    w += rb->getInvInertiaTensorWorld() * rb->getTotalTorque() * stepSeconds;
  }
  return Within(v, kMaxSpeed) && Within(w, kMaxSpin);
}

void BodyState::PutBack() {
  if (!warnedUnsound)
    Log::Warning("[PhysicsWorld] {0}: its motion stopped being finite; put back at rest where it last was sound",
                 PathText{body->object()});
  warnedUnsound = true;
  rb->setWorldTransform(lastSoundPose);
  rb->setInterpolationWorldTransform(lastSoundPose);
  rb->setLinearVelocity(btVector3(0, 0, 0));
  rb->setAngularVelocity(btVector3(0, 0, 0));
  rb->setInterpolationLinearVelocity(btVector3(0, 0, 0));
  rb->setInterpolationAngularVelocity(btVector3(0, 0, 0));
  rb->clearForces();
  if (rb->getActivationState() == DISABLE_SIMULATION) rb->forceActivationState(ACTIVE_TAG);
  if (inWorld) world->world->updateSingleAabb(rb.get());
}

void BodyState::PushMass() {
  if (body->isKinematic_) {
    rb->setMassProps(0, btVector3(0, 0, 0));
  } else {
    rb->setMassProps(body->mass_, inertiaPerKilogram * body->mass_);
  }
  rb->updateInertiaTensor();
  motionTouched = true;  // the pushes gathered weigh differently now
}

void BodyState::PushGravity() {
  if (body->useGravity_ && !body->isKinematic_) {
    rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    rb->setGravity(world->world->getGravity());
  } else {
    rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb->setGravity(btVector3(0, 0, 0));
  }
}

void BodyState::PushMaterial() {
  const RigidBody& b = *body;
  int flags = rb->getCollisionFlags();
  if (b.isKinematic_) {
    rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    if (rb->getActivationState() == DISABLE_DEACTIVATION) rb->forceActivationState(ACTIVE_TAG);
  }
  PushGravity();
  // Bullet scales velocity by (1 - d)^dt; pick d so that a step scales it by 1 / (1 + drag * dt).
  float dt = world->stepSeconds;
  if (b.drag_ != dampedDrag || b.angularDrag_ != dampedAngularDrag || dt != dampedStep) {
    auto damping = [dt](float drag) {
      drag = std::isfinite(drag) ? std::max(drag, 0.0f) : 0.0f;
      return static_cast<btScalar>(1.0 - std::pow(1.0 + drag * dt, -1.0 / dt));
    };
    linearDamping = damping(b.drag_);
    angularDamping = damping(b.angularDrag_);
    dampedDrag = b.drag_, dampedAngularDrag = b.angularDrag_, dampedStep = dt;
  }
  rb->setDamping(linearDamping, angularDamping);
  int k = b.constraints_;
  rb->setLinearFactor(btVector3(k & RigidbodyConstraints::FreezePositionX ? 0 : 1,
                                k & RigidbodyConstraints::FreezePositionY ? 0 : 1,
                                k & RigidbodyConstraints::FreezePositionZ ? 0 : 1));
  rb->setAngularFactor(btVector3(k & RigidbodyConstraints::FreezeRotationX ? 0 : 1,
                                 k & RigidbodyConstraints::FreezeRotationY ? 0 : 1,
                                 k & RigidbodyConstraints::FreezeRotationZ ? 0 : 1));
}

}  // namespace physics_detail
}  // namespace engine
