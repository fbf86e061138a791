#include "engine/physics/BulletWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <algorithm>
#include <new>

namespace engine::physics_detail {
namespace {

// Bullet's own rule for which island a joint belongs to, and the order it sorts joints in.
int IslandOf(const btTypedConstraint* c) {
  const btCollisionObject& a = c->getRigidBodyA();
  const btCollisionObject& b = c->getRigidBodyB();
  return a.getIslandTag() >= 0 ? a.getIslandTag() : b.getIslandTag();
}

struct ByIsland {
  bool operator()(const btTypedConstraint* lhs, const btTypedConstraint* rhs) const {
    return IslandOf(lhs) < IslandOf(rhs);
  }
};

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

// Bullet's island callback as it is, but for the search of an island's joints and arrays sized ahead.
struct DynamicsWorld::Islands : btSimulationIslandManager::IslandCallback {
  btContactSolverInfo* info = nullptr;
  btConstraintSolver* solver = nullptr;
  btDispatcher* dispatcher = nullptr;
  btIDebugDraw* debugDrawer = nullptr;
  btTypedConstraint** sorted = nullptr;
  int sortedCount = 0;
  btAlignedObjectArray<btCollisionObject*> bodies;
  btAlignedObjectArray<btPersistentManifold*> manifolds;
  btAlignedObjectArray<btTypedConstraint*> constraints;

  void processIsland(btCollisionObject** islandBodies, int numBodies, btPersistentManifold** islandManifolds,
                     int numManifolds, int islandId) override {
    if (islandId < 0) {
      // Islands are not split: everything is solved at once.
      solver->solveGroup(islandBodies, numBodies, islandManifolds, numManifolds, sorted, sortedCount, *info,
                         debugDrawer, dispatcher);
      return;
    }
    btTypedConstraint** first = std::lower_bound(sorted, sorted + sortedCount, islandId,
                                                 [](const btTypedConstraint* c, int id) { return IslandOf(c) < id; });
    btTypedConstraint** end = std::upper_bound(first, sorted + sortedCount, islandId,
                                               [](int id, const btTypedConstraint* c) { return id < IslandOf(c); });
    const int count = static_cast<int>(end - first);
    btTypedConstraint** start = count > 0 ? first : nullptr;
    if (info->m_minimumSolverBatchSize <= 1) {
      solver->solveGroup(islandBodies, numBodies, islandManifolds, numManifolds, start, count, *info, debugDrawer,
                         dispatcher);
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
    bodies.resize(0);
    manifolds.resize(0);
    constraints.resize(0);
  }
};

DynamicsWorld::DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                             btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), islands_(new Islands) {}

DynamicsWorld::~DynamicsWorld() { delete islands_; }

void DynamicsWorld::solveConstraints(btContactSolverInfo& solverInfo) {
  const int numConstraints = getNumConstraints();
  m_sortedConstraints.resize(numConstraints);
  for (int i = 0; i < numConstraints; ++i) m_sortedConstraints[i] = m_constraints[i];
  // Bullet's own sort, so joints of an island come in the order Bullet would solve them.
  m_sortedConstraints.quickSort(ByIsland());

  Islands& islands = *islands_;
  islands.info = &solverInfo;
  islands.solver = m_constraintSolver;
  islands.dispatcher = getDispatcher();
  islands.debugDrawer = getDebugDrawer();
  islands.sorted = numConstraints ? &m_sortedConstraints[0] : nullptr;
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

  m_islandManager->buildAndProcessIslands(getDispatcher(), getCollisionWorld(), &islands);
  islands.SolveBatch();
  m_constraintSolver->allSolved(solverInfo, m_debugDrawer);
}

}  // namespace engine::physics_detail
