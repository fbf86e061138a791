#include "engine/physics/BulletWorld.h"

#include "engine/physics/BulletAllocator.h"

#include "engine/core/Prefetch.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionDispatch/btHashedSimplePairCache.h>
#include <LinearMath/btPoolAllocator.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace engine::physics_detail {
namespace {

// Bullet's own rule for which island a joint belongs to, and the order it sorts joints in.
int IslandOf(const btTypedConstraint* c) {
  const btCollisionObject& a = c->getRigidBodyA();
  const btCollisionObject& b = c->getRigidBodyB();
  return a.getIslandTag() >= 0 ? a.getIslandTag() : b.getIslandTag();
}

// The same for contact manifolds.
int IslandOf(const btPersistentManifold* m) {
  return m->getBody0()->getIslandTag() >= 0 ? m->getBody0()->getIslandTag() : m->getBody1()->getIslandTag();
}

// Bullet sorts joints and manifolds with its own quicksort, whose order for equal islands depends
// only on the outcomes of its comparisons: the same sort of the same list by keys read once gives
// the same order without following two pointers per comparison.
struct KeyedConstraint {
  int island;
  btTypedConstraint* constraint;
};

struct ConstraintsByIsland {
  bool operator()(const KeyedConstraint& lhs, const KeyedConstraint& rhs) const { return lhs.island < rhs.island; }
};

struct KeyedManifold {
  int island;
  int body0;  // broadphase ids, read only when pairs are kept in a fixed order
  int body1;
  btPersistentManifold* manifold;
};

struct ManifoldsByIsland {
  bool operator()(const KeyedManifold& lhs, const KeyedManifold& rhs) const { return lhs.island < rhs.island; }
};

struct ManifoldsByIslandAndBodies {
  bool operator()(const KeyedManifold& lhs, const KeyedManifold& rhs) const {
    if (lhs.island != rhs.island) return lhs.island < rhs.island;
    if (lhs.body0 != rhs.body0) return lhs.body0 < rhs.body0;
    return lhs.body1 < rhs.body1;
  }
};

// Bullet's compound pairs make small arrays of their own when they begin; a crowd pressing closer
// makes new ones in the middle of play. Up to this many children a compound's array is planned for.
constexpr int kPlannedChildren = 32;

int AxisRows(float low, float high, bool motor, bool spring) {
  // Bullet: no limit when low > high, one row when locked, two for a range; a row each for a motor and a spring.
  return (low > high ? 0 : low == high ? 1 : 2) + (motor ? 1 : 0) + (spring ? 1 : 0);
}

}  // namespace

int RowBound(const btGeneric6DofSpring2Constraint& c) {
  auto& constraint = const_cast<btGeneric6DofSpring2Constraint&>(c);  // Bullet's getters are not const
  const btTranslationalLimitMotor2* linear = constraint.getTranslationalLimitMotor();
  int rows = 0;
  for (int i = 0; i < 3; ++i) {
    rows += AxisRows(linear->m_lowerLimit[i], linear->m_upperLimit[i], linear->m_enableMotor[i],
                     linear->m_enableSpring[i]);
    const btRotationalLimitMotor2* angular = constraint.getRotationalLimitMotor(i);
    rows += AxisRows(angular->m_loLimit, angular->m_hiLimit, angular->m_enableMotor, angular->m_enableSpring);
  }
  return rows;
}

void ReservingSolver::prepareSolve(int numBodies, int numManifolds) {
  // A solver body stands for a distinct object or for the one shared fixed body.
  Ensure(m_tmpSolverBodyPool, numBodies + 1);
  Ensure(m_kinematicBodyUniqueIdToSolverBodyTable, numBodies);
  // A manifold holds at most four points, each a contact row and one or two friction rows.
  const int contacts = 4 * ManifoldBound(numBodies, numManifolds);
  const int frictions = contacts * frictionDirections_;
  Ensure(m_tmpSolverContactConstraintPool, contacts);
  Ensure(m_orderTmpConstraintPool, contacts);
  Ensure(m_tmpSolverContactFrictionConstraintPool, frictions);
  Ensure(m_orderFrictionConstraintPool, frictions);
  Ensure(m_tmpConstraintSizesPool, joints_);
  Ensure(m_tmpSolverNonContactConstraintPool, rows_);
  Ensure(m_orderNonContactConstraintPool, rows_);
}

// Bullet's island callback as it is, but for the search of an island's joints and arrays sized ahead;
// it also keeps the world's other working lists.
struct DynamicsWorld::Islands : btSimulationIslandManager::IslandCallback {
  // Compounds in the world by their number of children, counted when objects come and go.
  int compoundsByChildren[kPlannedChildren + 1] = {};
  int compounds = 0;
  BlockNeed blockNeeds[kPlannedChildren + 8];

  DynamicsWorld* world = nullptr;
  btScalar timeStep = 0;
  bool finish = false;  // bodies are finished as soon as their island is solved
  btAlignedObjectArray<unsigned char> finished;  // by place among Bullet's non-static bodies
  btAlignedObjectArray<int> unfinished;

  btContactSolverInfo* info = nullptr;
  btConstraintSolver* solver = nullptr;
  btDispatcher* dispatcher = nullptr;
  btIDebugDraw* debugDrawer = nullptr;
  btTypedConstraint** sorted = nullptr;  // joints in Bullet's order, with their islands alongside
  const int* sortedIslands = nullptr;
  int sortedCount = 0;
  btAlignedObjectArray<KeyedConstraint> keyedConstraints;
  btAlignedObjectArray<int> constraintIslands;
  btAlignedObjectArray<KeyedManifold> keyedManifolds;
  btAlignedObjectArray<btCollisionObject*> bodies;
  btAlignedObjectArray<btPersistentManifold*> manifolds;
  btAlignedObjectArray<btTypedConstraint*> constraints;
  // An island's bodies and the manifolds of awake islands, kept here rather than in Bullet's island
  // manager, whose list doubles past a power of two in the middle of play.
  btAlignedObjectArray<btCollisionObject*> islandBodies;
  btAlignedObjectArray<btPersistentManifold*> islandManifolds;

  void processIsland(btCollisionObject** islandBodies, int numBodies, btPersistentManifold** islandManifolds,
                     int numManifolds, int islandId) override {
    if (islandId < 0) {
      // Islands are not split: everything is solved at once.
      solver->solveGroup(islandBodies, numBodies, islandManifolds, numManifolds, sorted, sortedCount, *info,
                         debugDrawer, dispatcher);
      return;
    }
    const int* firstIsland = std::lower_bound(sortedIslands, sortedIslands + sortedCount, islandId);
    const int* endIsland = std::upper_bound(firstIsland, sortedIslands + sortedCount, islandId);
    const int count = static_cast<int>(endIsland - firstIsland);
    btTypedConstraint** start = count > 0 ? sorted + (firstIsland - sortedIslands) : nullptr;
    if (info->m_minimumSolverBatchSize <= 1) {
      solver->solveGroup(islandBodies, numBodies, islandManifolds, numManifolds, start, count, *info, debugDrawer,
                         dispatcher);
      if (finish) world->FinishBodies(islandBodies, numBodies, timeStep);
      return;
    }
    for (int i = 0; i < numBodies; ++i) bodies.push_back(islandBodies[i]);
    for (int i = 0; i < numManifolds; ++i) manifolds.push_back(islandManifolds[i]);
    for (int i = 0; i < count; ++i) constraints.push_back(start[i]);
    if (constraints.size() + manifolds.size() > info->m_minimumSolverBatchSize) SolveBatch();
  }

  void SolveBatch() {
    btCollisionObject** b = bodies.size() ? &bodies[0] : nullptr;
    btPersistentManifold** m = manifolds.size() ? &manifolds[0] : nullptr;
    btTypedConstraint** c = constraints.size() ? &constraints[0] : nullptr;
    solver->solveGroup(b, bodies.size(), m, manifolds.size(), c, constraints.size(), *info, debugDrawer, dispatcher);
    if (finish) world->FinishBodies(b, bodies.size(), timeStep);
    bodies.resize(0);
    manifolds.resize(0);
    constraints.resize(0);
  }
};

DynamicsWorld::DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                             btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), islands_(new Islands) {
  islands_->world = this;
}

DynamicsWorld::~DynamicsWorld() { delete islands_; }

void DynamicsWorld::solveConstraints(btContactSolverInfo& solverInfo) {
  const int numConstraints = getNumConstraints();
  Islands& islands = *islands_;
  // Bullet's own sort, so joints of an island come in the order Bullet would solve them.
  btAlignedObjectArray<KeyedConstraint>& keyed = islands.keyedConstraints;
  Ensure(keyed, numConstraints);
  keyed.resize(numConstraints);
  for (int i = 0; i < numConstraints; ++i) keyed[i] = {IslandOf(m_constraints[i]), m_constraints[i]};
  keyed.quickSort(ConstraintsByIsland());
  m_sortedConstraints.resize(numConstraints);
  Ensure(islands.constraintIslands, numConstraints);
  islands.constraintIslands.resize(numConstraints);
  for (int i = 0; i < numConstraints; ++i) {
    m_sortedConstraints[i] = keyed[i].constraint;
    islands.constraintIslands[i] = keyed[i].island;
  }

  islands.info = &solverInfo;
  islands.solver = m_constraintSolver;
  islands.dispatcher = getDispatcher();
  islands.debugDrawer = getDebugDrawer();
  islands.sorted = numConstraints ? &m_sortedConstraints[0] : nullptr;
  islands.sortedIslands = numConstraints ? &islands.constraintIslands[0] : nullptr;
  islands.sortedCount = numConstraints;
  islands.bodies.resize(0);
  islands.manifolds.resize(0);
  islands.constraints.resize(0);
  const int numObjects = getNumCollisionObjects();
  const int numManifolds = getDispatcher()->getNumManifolds();
  Ensure(islands.bodies, numObjects);
  Ensure(islands.manifolds, ManifoldBound(numObjects, numManifolds));
  Ensure(islands.constraints, numConstraints);
  if (auto* reserving = dynamic_cast<ReservingSolver*>(m_constraintSolver))
    reserving->SetFrictionDirections(solverInfo.m_solverMode & SOLVER_USE_2_FRICTION_DIRECTIONS ? 2 : 1);
  m_constraintSolver->prepareSolve(numObjects, numManifolds);

  Ensure(islands.islandBodies, numObjects);
  Ensure(islands.islandManifolds, ManifoldBound(numObjects, numManifolds));
  Ensure(islands.keyedManifolds, ManifoldBound(numObjects, numManifolds));
  BuildIslands();
  ProcessIslands();
  islands.SolveBatch();
  m_constraintSolver->allSolved(solverInfo, m_debugDrawer);
}

void DynamicsWorld::performDiscreteCollisionDetection() {
  ReservePairBlocks();
  btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
}

namespace {
// Asks for what a walk over the objects reads, in steps: the object (its first `ObjectBytes`) three
// steps ahead, its shape and broadphase proxy two ahead, and the proxy's tree leaf one ahead.
template <size_t ObjectBytes>
void PrefetchAheadOfBounds(btCollisionObject* const* objects, int i, int count) {
  constexpr int kAhead = 4;
  if (i + 3 * kAhead < count) Prefetch<ObjectBytes>(objects[i + 3 * kAhead]);
  if (i + 2 * kAhead < count) {
    const btCollisionObject* ahead = objects[i + 2 * kAhead];
    Prefetch<sizeof(btCompoundShape)>(ahead->getCollisionShape());
    Prefetch<sizeof(btDbvtProxy)>(ahead->getBroadphaseHandle());
  }
  if (i + kAhead < count)
    if (const auto* proxy = static_cast<const btDbvtProxy*>(objects[i + kAhead]->getBroadphaseHandle()))
      Prefetch<sizeof(btDbvtNode)>(proxy->leaf);
}
}  // namespace

// Bullet's loop, asking for each object's memory a few objects ahead: a crowd's objects, shapes and
// broadphase leaves are more than the cache keeps from one step to the next.
void DynamicsWorld::updateAabbs() {
  btCollisionObject** objects = m_collisionObjects.size() ? &m_collisionObjects[0] : nullptr;
  const int count = m_collisionObjects.size();
  for (int i = 0; i < count; ++i) {
    PrefetchAheadOfBounds<sizeof(btRigidBody)>(objects, i, count);
    btCollisionObject* object = objects[i];
    if (m_forceUpdateAllAabbs || object->isActive()) updateSingleAabb(object);
  }
}

// Bullet's stepSimulation with a step of its own length: the same calls in the same order, but the
// per-body walks fused into one before the collisions and one after the solver.
int DynamicsWorld::stepSimulation(btScalar timeStep, int maxSubSteps, btScalar fixedTimeStep) {
  if (maxSubSteps != 0 || !StepsInTwoWalks())
    return btDiscreteDynamicsWorld::stepSimulation(timeStep, maxSubSteps, fixedTimeStep);
  startProfiling(timeStep);
  m_localTime = m_latencyMotionStateInterpolation ? 0 : timeStep;
  m_fixedTimeStep = 0;
  if (btFuzzyZero(timeStep)) {
    synchronizeMotionStates();
    clearForces();
    return 0;
  }
  if (!bodiesNumbered_) NumberBodies();
  if (sweepsSeen_) return btDiscreteDynamicsWorld::stepSimulation(timeStep, maxSubSteps, fixedTimeStep);
  motionStates_ = false;

  btDispatcherInfo& dispatchInfo = getDispatchInfo();
  dispatchInfo.m_timeStep = timeStep;
  dispatchInfo.m_stepCount = 0;
  dispatchInfo.m_debugDraw = getDebugDrawer();
  releasePredictiveContacts();  // none are made without continuous collision
  ReservePairBlocks();
  islandObjects_ = 0;
  WalkBeforeCollisions(timeStep);
  computeOverlappingPairs();
  if (btDispatcher* dispatcher = getDispatcher())
    dispatcher->dispatchAllCollisionPairs(m_broadphasePairCache->getOverlappingPairCache(), dispatchInfo, m_dispatcher1);

  calculateSimulationIslands();
  getSolverInfo().m_timeStep = timeStep;
  Islands& islands = *islands_;
  const int bodies = m_nonStaticRigidBodies.size();
  Ensure(islands.finished, bodies);
  islands.finished.resize(bodies);
  if (bodies) std::memset(&islands.finished[0], 0, static_cast<size_t>(bodies));
  islands.timeStep = timeStep;
  islands.finish = true;
  solveConstraints(getSolverInfo());
  islands.finish = false;
  WalkAfterSolve(timeStep);
  if (m_synchronizeAllMotionStates || motionStates_) synchronizeMotionStates();
  return 1;
}

// What crosses bodies in a step, which two walks over the bodies would reorder.
bool DynamicsWorld::StepsInTwoWalks() const {
  return m_actions.size() == 0 && !m_internalTickCallback && !m_internalPreTickCallback && !m_debugDrawer &&
         !m_applySpeculativeContactRestitution && m_predictiveManifolds.size() == 0;
}

// Each body learns its place among Bullet's non-static bodies, the list Bullet's walks follow: a
// body made static after it was added stays on it, one made dynamic stays off it.
void DynamicsWorld::NumberBodies() {
  bodiesNumbered_ = true;
  for (int i = 0; i < m_collisionObjects.size(); ++i)
    if (btRigidBody* body = btRigidBody::upcast(m_collisionObjects[i])) body->setUserIndex3(-1);
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (!body) continue;
    body->setUserIndex3(i);
    if (body->getCcdSquareMotionThreshold() != 0) sweepsSeen_ = true;
  }
}

// Bullet's saveKinematicState, applyGravity, predictUnconstraintMotion, createPredictiveContacts
// and updateAabbs in one walk over the objects, in the order updateAabbs sets the broadphase bounds.
void DynamicsWorld::WalkBeforeCollisions(btScalar timeStep) {
  btCollisionObject** objects = m_collisionObjects.size() ? &m_collisionObjects[0] : nullptr;
  const int count = m_collisionObjects.size();
  for (int i = 0; i < count; ++i) {
    // The walk reads a body's first nine cache lines: pose, flags, shape, velocities, forces, damping.
    PrefetchAheadOfBounds<576>(objects, i, count);
    btCollisionObject* object = objects[i];
    if (btRigidBody* body = btRigidBody::upcast(object)) {
      if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(timeStep);
      if (body->getUserIndex3() >= 0) {
        if (body->isActive()) body->applyGravity();
        if (!body->isStaticOrKinematicObject()) {
          body->applyDamping(timeStep);
          body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
        }
        body->setHitFraction(1.f);
      }
    }
    if (m_forceUpdateAllAabbs || object->isActive()) updateSingleAabb(object);
    // The start of Bullet's island pass, while the object is at hand: nothing until then reads these.
    if (!object->isStaticOrKinematicObject()) object->setIslandTag(islandObjects_++);
    object->setCompanionId(-1);
    object->setHitFraction(1.f);
  }
}

// Bullet's calculateSimulationIslands, the objects numbered already by the walk before the collisions.
void DynamicsWorld::calculateSimulationIslands() {
  if (islandObjects_ < 0) {
    btDiscreteDynamicsWorld::calculateSimulationIslands();
    return;
  }
  btSimulationIslandManager& manager = *m_islandManager;
  manager.initUnionFind(islandObjects_);
  islandObjects_ = -1;
  manager.findUnions(getDispatcher(), this);
  for (int i = 0; i < m_constraints.size(); ++i) {
    const btTypedConstraint* constraint = m_constraints[i];
    if (!constraint->isEnabled()) continue;
    const btRigidBody& a = constraint->getRigidBodyA();
    const btRigidBody& b = constraint->getRigidBodyB();
    if (!a.isStaticOrKinematicObject() && !b.isStaticOrKinematicObject())
      manager.getUnionFind().unite(a.getIslandTag(), b.getIslandTag());
  }
  manager.storeIslandActivationState(this);
}

namespace {

// Bullet's integrateTransforms, updateActivationState and clearForces for one body.
void FinishBody(btRigidBody& body, btScalar timeStep) {
  body.setHitFraction(1.f);
  if (body.isActive() && !body.isStaticOrKinematicObject()) {
    btTransform predicted;
    body.predictIntegratedTransform(timeStep, predicted);
    body.proceedToTransform(predicted);
  }
  body.updateDeactivation(timeStep);
  if (body.wantsSleeping()) {
    if (body.isStaticOrKinematicObject()) {
      body.setActivationState(ISLAND_SLEEPING);
    } else {
      if (body.getActivationState() == ACTIVE_TAG) body.setActivationState(WANTS_DEACTIVATION);
      if (body.getActivationState() == ISLAND_SLEEPING) {
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.setLinearVelocity(btVector3(0, 0, 0));
      }
    }
  } else if (body.getActivationState() != DISABLE_DEACTIVATION) {
    body.setActivationState(ACTIVE_TAG);
  }
  body.clearForces();
}

}  // namespace

// The bodies of islands just solved, finished while the solver's reads left them in the cache. No
// island's solve reads another island's bodies, and finishing reads nothing but the body itself.
void DynamicsWorld::FinishBodies(btCollisionObject** bodies, int count, btScalar timeStep) {
  Islands& islands = *islands_;
  const int listed = m_nonStaticRigidBodies.size();
  for (int i = 0; i < count; ++i) {
    btRigidBody* body = btRigidBody::upcast(bodies[i]);
    if (!body) continue;
    const int at = body->getUserIndex3();
    if (at < 0 || at >= listed || islands.finished[at]) continue;
    islands.finished[at] = 1;
    if (body->getMotionState()) motionStates_ = true;
    if (body->getCcdSquareMotionThreshold() != 0) sweepsSeen_ = true;
    FinishBody(*body, timeStep);
  }
}

// The bodies no solved island held: asleep, kinematic, or alone in an island Bullet does not solve.
void DynamicsWorld::WalkAfterSolve(btScalar timeStep) {
  constexpr int kAhead = 4;
  Islands& islands = *islands_;
  btAlignedObjectArray<int>& left = islands.unfinished;
  const int listed = m_nonStaticRigidBodies.size();
  Ensure(left, listed);
  left.resize(0);
  for (int i = 0; i < listed; ++i)
    if (!islands.finished[i] && m_nonStaticRigidBodies[i]) left.push_back(i);
  const int count = left.size();
  for (int k = 0; k < count; ++k) {
    if (k + kAhead < count) Prefetch<sizeof(btRigidBody)>(m_nonStaticRigidBodies[left[k + kAhead]]);
    btRigidBody& body = *m_nonStaticRigidBodies[left[k]];
    if (body.getMotionState()) motionStates_ = true;
    if (body.getCcdSquareMotionThreshold() != 0) sweepsSeen_ = true;
    FinishBody(body, timeStep);
  }
}

void DynamicsWorld::addCollisionObject(btCollisionObject* object, int group, int mask) {
  btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
  ObjectsChanged();
}

void DynamicsWorld::removeCollisionObject(btCollisionObject* object) {
  btDiscreteDynamicsWorld::removeCollisionObject(object);
  ObjectsChanged();
}

void DynamicsWorld::addRigidBody(btRigidBody* body) {
  btDiscreteDynamicsWorld::addRigidBody(body);
  ObjectsChanged();
}

void DynamicsWorld::addRigidBody(btRigidBody* body, int group, int mask) {
  btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
  ObjectsChanged();
}

void DynamicsWorld::removeRigidBody(btRigidBody* body) {
  btDiscreteDynamicsWorld::removeRigidBody(body);
  ObjectsChanged();
}

// Blocks for the pairs the world's objects may form, made while the level is being built rather
// than when a crowd closes in. A compound meeting a single shape holds an array of its children's
// algorithms, a stack for walking its tree and a list of their manifolds; two compounds meeting hold
// a cache of child pairs. Manifolds past Bullet's own pool come from our allocator too.
void DynamicsWorld::ReservePairBlocks() {
  Islands& islands = *islands_;
  const int objects = getNumCollisionObjects();
  if (!compoundsCounted_) {
    compoundsCounted_ = true;
    ReservePairs(PairBound(objects));
    std::fill(std::begin(islands.compoundsByChildren), std::end(islands.compoundsByChildren), 0);
    islands.compounds = 0;
    for (int i = 0; i < objects; ++i) {
      const btCollisionShape* shape = m_collisionObjects[i]->getCollisionShape();
      if (!shape || !shape->isCompound()) continue;
      const int children = static_cast<const btCompoundShape*>(shape)->getNumChildShapes();
      ++islands.compoundsByChildren[std::min(children, kPlannedChildren)];
      ++islands.compounds;
    }
  }
  // A compound touches a neighbour or two in a crowd; twice that is planned for.
  constexpr int kPairsPerCompound = 2;
  BlockNeed* needs = islands.blockNeeds;
  size_t n = 0;
  for (int children = 1; children <= kPlannedChildren; ++children)
    if (const int count = islands.compoundsByChildren[children])
      needs[n++] = {AlignedRequest(sizeof(void*) * static_cast<size_t>(children)), static_cast<size_t>(kPairsPerCompound * count)};
  const size_t compoundPairs = static_cast<size_t>(kPairsPerCompound * islands.compounds);
  needs[n++] = {AlignedRequest(sizeof(void*) * btDbvt::SIMPLE_STACKSIZE), compoundPairs};
  needs[n++] = {AlignedRequest(sizeof(void*)), compoundPairs};
  const size_t compoundCompoundPairs = static_cast<size_t>(islands.compounds);
  needs[n++] = {AlignedRequest(sizeof(btHashedSimplePairCache)), compoundCompoundPairs};
  needs[n++] = {AlignedRequest(2 * sizeof(btSimplePair)), compoundCompoundPairs};
  needs[n++] = {AlignedRequest(2 * sizeof(int)), 2 * compoundCompoundPairs};
  if (const btPoolAllocator* pool = getDispatcher()->getInternalManifoldPool()) {
    const int beyond = ManifoldBound(objects, getDispatcher()->getNumManifolds()) - pool->getMaxCount();
    if (beyond > 0) needs[n++] = {AlignedRequest(sizeof(btPersistentManifold)), static_cast<size_t>(beyond)};
  }
  ReserveBulletBlocks(needs, n);
}

// Bullet's pair cache doubles its pair list and hash table as the pairs pass a power of two, and
// has no way to make room ahead; pairs of stand-in proxies added and taken out again, last first,
// grow it while leaving the real pairs in their order (pairs are walked in list order).
void DynamicsWorld::ReservePairs(int pairs) {
  btOverlappingPairCache* cache = getPairCache();
  const int count = cache->getNumOverlappingPairs();
  const int wanted = pairs > count ? pairs : count;
  if (cache->getOverlappingPairArray().capacity() >= wanted) return;
  int proxies = 2;
  while (proxies * (proxies - 1) / 2 < wanted - count) ++proxies;
  btAlignedObjectArray<btBroadphaseProxy> standIns;
  standIns.resize(proxies);
  for (int i = 0; i < proxies; ++i) {
    standIns[i].m_clientObject = nullptr;
    standIns[i].m_collisionFilterGroup = btBroadphaseProxy::DefaultFilter;
    standIns[i].m_collisionFilterMask = btBroadphaseProxy::AllFilter;
    standIns[i].m_uniqueId = -1 - i;  // real proxies count up from 1
  }
  btOverlapFilterCallback* filter = cache->getOverlapFilterCallback();
  cache->setOverlapFilterCallback(nullptr);
  btAlignedObjectArray<std::pair<int, int>> added;
  added.reserve(wanted - count);
  for (int a = 0; a < proxies && added.size() < wanted - count; ++a)
    for (int b = a + 1; b < proxies && added.size() < wanted - count; ++b) {
      cache->addOverlappingPair(&standIns[a], &standIns[b]);
      added.push_back({a, b});
    }
  for (int i = added.size() - 1; i >= 0; --i)
    cache->removeOverlappingPair(&standIns[added[i].first], &standIns[added[i].second], getDispatcher());
  cache->setOverlapFilterCallback(filter);
}

// Bullet's buildIslands step for step: islands whose bodies all want to sleep fall asleep, the others
// wake, kinematic bodies wake what they touch, and the manifolds of awake pairs are gathered.
void DynamicsWorld::BuildIslands() {
  btUnionFind& find = m_islandManager->getUnionFind();
  btCollisionObjectArray& objects = getCollisionObjectArray();
  Islands& islands = *islands_;
  islands.keyedManifolds.resize(0);
  find.sortIslands();
  const int elements = find.getNumElements();
  for (int start = 0, end = 0; start < elements; start = end) {
    const int id = find.getElement(start).m_id;
    for (end = start + 1; end < elements && find.getElement(end).m_id == id; ++end) {
    }
    bool allSleeping = true;
    for (int k = start; k < end && allSleeping; ++k) {
      const btCollisionObject* object = objects[find.getElement(k).m_sz];
      const int state = object->getActivationState();
      if (object->getIslandTag() == id && (state == ACTIVE_TAG || state == DISABLE_DEACTIVATION)) allSleeping = false;
    }
    for (int k = start; k < end; ++k) {
      btCollisionObject* object = objects[find.getElement(k).m_sz];
      if (object->getIslandTag() != id) continue;
      if (allSleeping) {
        object->setActivationState(ISLAND_SLEEPING);
      } else if (object->getActivationState() == ISLAND_SLEEPING) {
        object->setActivationState(WANTS_DEACTIVATION);
        object->setDeactivationTime(0.f);
      }
    }
  }

  btDispatcher* dispatcher = getDispatcher();
  const bool nonEmptyOnly = getDispatchInfo().m_deterministicOverlappingPairs;
  const int manifolds = dispatcher->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
    if (nonEmptyOnly && manifold->getNumContacts() == 0) continue;
    const btCollisionObject* a = manifold->getBody0();
    const btCollisionObject* b = manifold->getBody1();
    if (a->getActivationState() == ISLAND_SLEEPING && b->getActivationState() == ISLAND_SLEEPING) continue;
    // A kinematic body joins no island but wakes what it touches.
    if (a->isKinematicObject() && a->getActivationState() != ISLAND_SLEEPING && a->hasContactResponse()) b->activate();
    if (b->isKinematicObject() && b->getActivationState() != ISLAND_SLEEPING && b->hasContactResponse()) a->activate();
    if (m_islandManager->getSplitIslands() && dispatcher->needsResponse(a, b)) {
      KeyedManifold& k = islands.keyedManifolds.expandNonInitializing();
      k.island = IslandOf(manifold);
      k.body0 = nonEmptyOnly ? a->getBroadphaseHandle()->m_uniqueId : 0;
      k.body1 = nonEmptyOnly ? b->getBroadphaseHandle()->m_uniqueId : 0;
      k.manifold = manifold;
    }
  }
}

// Bullet's processIslands: the manifolds sorted by island as Bullet sorts them, then each awake
// island handed to the callback with its bodies and manifolds.
void DynamicsWorld::ProcessIslands() {
  constexpr int kAhead = 6;
  btUnionFind& find = m_islandManager->getUnionFind();
  btCollisionObjectArray& objects = getCollisionObjectArray();
  Islands& islands = *islands_;
  if (!m_islandManager->getSplitIslands()) {
    btDispatcher* dispatcher = getDispatcher();
    islands.processIsland(objects.size() ? &objects[0] : nullptr, objects.size(),
                          dispatcher->getInternalManifoldPointer(), dispatcher->getNumManifolds(), -1);
    return;
  }
  btAlignedObjectArray<KeyedManifold>& keyed = islands.keyedManifolds;
  if (getDispatchInfo().m_deterministicOverlappingPairs)
    keyed.quickSort(ManifoldsByIslandAndBodies());
  else
    keyed.quickSort(ManifoldsByIsland());
  const int manifolds = keyed.size();
  btAlignedObjectArray<btPersistentManifold*>& sorted = islands.islandManifolds;
  sorted.resize(manifolds);
  for (int i = 0; i < manifolds; ++i) sorted[i] = keyed[i].manifold;
  const int elements = find.getNumElements();
  int startManifold = 0;
  for (int start = 0, end = 0; start < elements; start = end) {
    const int id = find.getElement(start).m_id;
    bool sleeping = true;
    for (end = start; end < elements && find.getElement(end).m_id == id; ++end) {
      // The solver reads most of a body soon after: ask for the bodies a few places on.
      if (end + kAhead < elements) Prefetch<sizeof(btRigidBody)>(objects[find.getElement(end + kAhead).m_sz]);
      btCollisionObject* object = objects[find.getElement(end).m_sz];
      islands.islandBodies.push_back(object);
      if (object->isActive()) sleeping = false;
    }
    int count = 0;
    btPersistentManifold** first = nullptr;
    if (startManifold < manifolds && keyed[startManifold].island == id) {
      first = &sorted[startManifold];
      int endManifold = startManifold + 1;
      while (endManifold < manifolds && keyed[endManifold].island == id) ++endManifold;
      count = endManifold - startManifold;
    }
    if (!sleeping) islands.processIsland(&islands.islandBodies[0], islands.islandBodies.size(), first, count, id);
    startManifold += count;
    islands.islandBodies.resize(0);
  }
}

}  // namespace engine::physics_detail
