#pragma once
// The world's Bullet objects and bookkeeping; only engine/physics sources include it.

#include "engine/physics/BulletBridge.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/PhysicsSettings.h"

#include "engine/physics/Collision.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace engine {
class PhysicsWorld;
class Scene;
}  // namespace engine

namespace engine::physics_detail {

/// Colliders of one touching pair, ordered by serial so callbacks run in a repeatable order.
using PairKey = std::pair<uint64_t, uint64_t>;

struct WorldState {
  explicit WorldState(PhysicsWorld& owner, Scene& scene, const PhysicsSettings& settings);
  ~WorldState();

  PhysicsWorld& owner;
  Scene& scene;
  const PhysicsSettings& settings;
  float stepSeconds = 0.02f;
  uint64_t nextSerial = 1;
  bool topologyDirty = false;  // colliders may have changed bodies
  double bulletSeconds = 0;    // thread processor time inside stepSimulation, for benchmarks

  std::unique_ptr<btDefaultCollisionConfiguration> configuration;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btBroadphaseInterface> broadphase;
  std::unique_ptr<ReservingSolver> solver;
  std::unique_ptr<DynamicsWorld> world;
  std::unique_ptr<btOverlapFilterCallback> filter;

  // Keyed by serial: creation order, the same in every run.
  std::map<uint64_t, std::unique_ptr<BodyState>> bodies;
  std::map<uint64_t, std::unique_ptr<ColliderState>> colliders;
  std::map<uint64_t, std::unique_ptr<JointState>> joints;
  // The same in serial order as flat lists for the per-step loops; rebuilt after the maps change.
  std::vector<BodyState*> bodyList;
  std::vector<ColliderState*> colliderList;
  std::vector<JointState*> jointList;
  bool listsDirty = true;
  int jointRows = 0;  // the most solver rows the built joints ask for, to size the solver ahead
  void RefreshLists();
  // Colliders with an object of their own and no body (static solids, loose triggers), in serial
  // order: the only ones code moves through their transforms.
  std::vector<ColliderState*> looseColliders;
  bool looseDirty = true;
  std::vector<BodyState*> writeBackOrder;  // parents before children
  bool writeBackOrderDirty = true;

  // Found in the flush's walk over the joints, for the passes after the step: most joints never
  // break and never project, and visiting all of them again costs a crowd's cache.
  uint64_t flushMark = 0;                     // counts flushes; a body's mark says it is in this one's lists
  std::vector<JointState*> projecting;        // built, with projection on
  std::vector<BodyState*> projectionBodies;   // the bodies those joints join, each once
  std::vector<JointState*> breakable;         // built, with a finite break force or torque
  bool jointPassesFound = false;              // the lists above hold for the joints as they are
  bool postStepDeferred = false;              // the bodies' post-step checks wait for the write-back
  uint64_t stepIndex = 0;                     // steps taken; a joint's load is measured for one of them

  // Pairs in contact after the last step, sorted by key; second: a trigger pair.
  std::vector<std::pair<PairKey, bool>> touching;

  // Scratch of the contact report, kept between steps so a settled step allocates nothing.
  struct FoundPoint {
    PairKey key;
    uint32_t order = 0;  // manifold order, kept within a pair
    ColliderState* a = nullptr;  // lower serial
    ColliderState* b = nullptr;
    const btManifoldPoint* point = nullptr;
    bool swapped = false;  // the manifold's body 0 is b
  };
  struct ContactEvent {
    Ref<Collider> a, b;
    bool trigger = false;
    Collision forA, forB;
  };
  std::vector<FoundPoint> foundPoints;
  std::vector<std::pair<PairKey, bool>> touchingNext;
  std::vector<ContactEvent> events;  // the first eventCount are this step's
  size_t eventCount = 0;
  std::vector<Ref<Component>> callTargets;
  bool callTargetsInUse = false;

  /// Calls `call` on every live, woken component of the object, in order; one that throws is logged.
  void CallComponents(SceneObject& object, const std::function<void(Component&)>& call);

  bool LayersTouch(int a, int b) const;
  bool CollidersMayTouch(const ColliderState& a, const ColliderState& b) const;

  BodyState* FindLiveBody(const Collider& collider) const;
  void AssignOwners();
  /// Builds the shape for `owner` (null: static); a refused shape stays out with no owner.
  void BuildCollider(ColliderState& c, BodyState* owner);
  void DetachCollider(ColliderState& c);
  void RebuildBody(BodyState& b);
  void RemoveBodyFromWorld(BodyState& b);
  void AddBodyToWorld(BodyState& b);
  void ReleaseJoint(JointState& j);
  bool BuildJoint(JointState& j);
  void PushJointSettings(JointState& j);
  void PushDriveTarget(JointState& j);
  void CheckJoint(JointState& j);
  void CheckCollider(ColliderState& c);
  void ForgetPairs(uint64_t colliderSerial);
  void Flush();

  void SyncIn();
  void Step(float dt);
  void SyncOut();
  void ProjectJoints();
  void ReportContacts();
  void BreakJoints();
  /// The checks every body gets after a step: its spin capped, put back when it blew up.
  void AfterStep(BodyState& b);
  /// Whether the joint's break settings can ever break it.
  static bool MayBreak(const Joint& joint);
};

}  // namespace engine::physics_detail
