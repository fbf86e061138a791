#pragma once
// Bullet's dynamics world and solver, with their working arrays sized ahead from the world's counts so
// a settled step allocates nothing. Only engine/physics sources include it.

#include <btBulletDynamicsCommon.h>

namespace engine::physics_detail {

/// Contact manifolds to make room for ahead: a crowd closing in makes more of them every step, up to
/// two or three per object, so pools are sized for three per object from the start. A small level
/// can pile everything together (sixty objects made 280), so there is room for as many as every
/// pair of objects could make, up to a thousand.
inline int ManifoldBound(int objects, int manifolds) {
  const long long everyPair = static_cast<long long>(objects) * (objects - 1) / 2;
  const int floor = static_cast<int>(everyPair < 1024 ? everyPair : 1024);
  const int ahead = 3 * objects > floor ? 3 * objects : floor;
  return manifolds > ahead ? manifolds : ahead;
}

/// Broadphase pairs to make room for ahead: a body in a crowd overlaps two or three others; a small
/// level may overlap every pair, up to a thousand.
inline int PairBound(int objects) {
  const long long everyPair = static_cast<long long>(objects) * (objects - 1) / 2;
  const int floor = static_cast<int>(everyPair < 1024 ? everyPair : 1024);
  return 4 * objects > floor ? 4 * objects : floor;
}

/// Contact points to make room for ahead: four to a manifold.
inline size_t ContactPointBound(int objects, int manifolds) {
  return 4 * static_cast<size_t>(ManifoldBound(objects, manifolds));
}

/// Room for `needed` with some to spare, so a count that creeps up a step at a time does not make a
/// new block every step.
template <class Array>
void Ensure(Array& array, int needed) {
  if (array.capacity() < needed) array.reserve(needed + needed / 2 + 16);
}

/// The sequential impulse solver, whose pools are reserved for the whole world before each step:
/// a batch of islands never holds more bodies, contacts or joint rows than the world does.
class ReservingSolver : public btSequentialImpulseConstraintSolver {
 public:
  /// The most rows every joint of the world can ask for; the world keeps it up to date.
  void SetJointBounds(int joints, int rows) {
    joints_ = joints;
    rows_ = rows;
  }
  /// Friction rows per contact point: two when the world's solver mode asks for two directions.
  void SetFrictionDirections(int directions) { frictionDirections_ = directions; }
  void prepareSolve(int numBodies, int numManifolds) override;

 private:
  int joints_ = 0;
  int rows_ = 0;
  int frictionDirections_ = 1;
};

/// Bullet's discrete world, solving islands as it does, with changes that keep every result:
/// an island's joints are found by a binary search of the joints sorted by island (Bullet scans
/// them all for every island, which grows with the square of the crowd), the island batches'
/// arrays are reserved for the whole world, and a step visits each body in two walks rather than
/// Bullet's seven: a crowd's bodies are more than the cache holds, so every walk waits on each.
///
/// The walks do Bullet's arithmetic for each body in Bullet's order. Work on one body never reads
/// another, so only what crosses bodies keeps its order: the broadphase bounds are set in Bullet's
/// object order, and a body is finished (moved, put to sleep or woken) right after the solver has
/// its island, while the island is still in the cache. Continuous collision, actions, tick
/// callbacks, substeps and a debug drawer all cross bodies; a world using any of them is stepped by
/// Bullet's own walks. The engine turns none of them on. The world keeps user index 3 of its bodies.
class DynamicsWorld : public btDiscreteDynamicsWorld {
 public:
  DynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                btCollisionConfiguration* configuration);
  ~DynamicsWorld() override;

  int stepSimulation(btScalar timeStep, int maxSubSteps = 1, btScalar fixedTimeStep = btScalar(1.) / btScalar(60.)) override;

  void solveConstraints(btContactSolverInfo& solverInfo) override;
  void performDiscreteCollisionDetection() override;
  void updateAabbs() override;
  void calculateSimulationIslands() override;

  // Adding or removing an object may change which compounds there are.
  void addCollisionObject(btCollisionObject* object, int group, int mask) override;
  void removeCollisionObject(btCollisionObject* object) override;
  void addRigidBody(btRigidBody* body) override;
  void addRigidBody(btRigidBody* body, int group, int mask) override;
  void removeRigidBody(btRigidBody* body) override;

 private:
  void BuildIslands();
  void ProcessIslands();
  void ReservePairBlocks();
  void ReservePairs(int pairs);

  bool StepsInTwoWalks() const;
  void NumberBodies();
  void WalkBeforeCollisions(btScalar timeStep);
  void FinishBodies(btCollisionObject** bodies, int count, btScalar timeStep);
  void WalkAfterSolve(btScalar timeStep);

  // An object came or went: the compound count and the bodies' numbers are stale.
  void ObjectsChanged() { compoundsCounted_ = bodiesNumbered_ = false; }
  bool compoundsCounted_ = false;
  bool bodiesNumbered_ = false;
  bool sweepsSeen_ = false;    // a body with continuous collision: Bullet's own walks from then on
  bool motionStates_ = false;  // a body with a motion state, synchronised after the walks
  int islandObjects_ = -1;     // objects the walk before the collisions numbered for the islands

  struct Islands;
  Islands* islands_;
};

/// The most solver rows a joint asks for with its present limits, springs and motors.
int RowBound(const btGeneric6DofSpring2Constraint& c);

}  // namespace engine::physics_detail
