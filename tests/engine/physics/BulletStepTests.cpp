#include "engine/physics/BulletAllocator.h"
#include "engine/physics/BulletWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace engine::physics_detail;

namespace {

// Our world steps each body in two walks where Bullet's own world takes seven. The same scene is
// built in both and stepped side by side: every body must agree bit for bit after every step.
class Twin {
 public:
  Twin() {
    ours_.world = std::make_unique<DynamicsWorld>(ours_.dispatcher.get(), ours_.broadphase.get(), &ourSolver_,
                                                  ours_.configuration.get());
    bullets_.world = std::make_unique<btDiscreteDynamicsWorld>(bullets_.dispatcher.get(), bullets_.broadphase.get(),
                                                               &bulletsSolver_, bullets_.configuration.get());
    for (Side* side : {&ours_, &bullets_}) side->world->setGravity(btVector3(0, -9.81f, 0));
  }
  ~Twin() {
    for (Side* side : {&ours_, &bullets_}) {
      for (auto& joint : side->joints) side->world->removeConstraint(joint.get());
      for (auto& body : side->bodies) side->world->removeRigidBody(body.get());
    }
  }

  btCollisionShape* Shape(std::unique_ptr<btCollisionShape> shape) {
    shapes_.push_back(std::move(shape));
    return shapes_.back().get();
  }

  // A body in both worlds; `adjust` runs on each before it is added. Returns its number.
  int Add(btCollisionShape* shape, float mass, btVector3 at, const std::function<void(btRigidBody&)>& adjust = {}) {
    for (Side* side : {&ours_, &bullets_}) {
      btVector3 inertia(0, 0, 0);
      if (mass > 0) shape->calculateLocalInertia(mass, inertia);
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
      info.m_startWorldTransform.setOrigin(at);
      side->bodies.push_back(std::make_unique<btRigidBody>(info));
      btRigidBody& body = *side->bodies.back();
      body.setSleepingThresholds(0.1f, 0.1f);
      if (adjust) adjust(body);
      side->world->addRigidBody(&body);
    }
    return static_cast<int>(ours_.bodies.size()) - 1;
  }

  // A spring joint from body `a` to body `b`, at `pivot` in world space.
  void Join(int a, int b, btVector3 pivot) {
    for (Side* side : {&ours_, &bullets_}) {
      btRigidBody& bodyA = *side->bodies[a];
      btRigidBody& bodyB = *side->bodies[b];
      btTransform inA = bodyA.getWorldTransform().inverse() * btTransform(btQuaternion::getIdentity(), pivot);
      btTransform inB = bodyB.getWorldTransform().inverse() * btTransform(btQuaternion::getIdentity(), pivot);
      side->joints.push_back(std::make_unique<btGeneric6DofSpring2Constraint>(bodyA, bodyB, inA, inB));
      btGeneric6DofSpring2Constraint& joint = *side->joints.back();
      joint.setAngularLowerLimit(btVector3(-0.5f, -0.3f, -0.4f));
      joint.setAngularUpperLimit(btVector3(0.5f, 0.3f, 0.4f));
      joint.enableSpring(3, true);
      joint.setStiffness(3, 40);
      side->world->addConstraint(&joint, true);
    }
  }

  // The same change to a body in both worlds.
  void Change(int body, const std::function<void(btDiscreteDynamicsWorld&, btRigidBody&)>& change) {
    for (Side* side : {&ours_, &bullets_}) change(*side->world, *side->bodies[body]);
  }

  void Step(float seconds) {
    ours_.world->stepSimulation(seconds, 0, seconds);
    bullets_.world->stepSimulation(seconds, 0, seconds);
  }

  // Every body the same to the bit: poses, velocities, forces, sleep.
  void ExpectSame(int step) const {
    for (size_t i = 0; i < ours_.bodies.size(); ++i) {
      const btRigidBody& o = *ours_.bodies[i];
      const btRigidBody& b = *bullets_.bodies[i];
      SCOPED_TRACE("step " + std::to_string(step) + ", body " + std::to_string(i));
      ExpectBits(o.getWorldTransform(), b.getWorldTransform(), "pose");
      ExpectBits(o.getInterpolationWorldTransform(), b.getInterpolationWorldTransform(), "interpolated pose");
      ExpectBits(o.getLinearVelocity(), b.getLinearVelocity(), "velocity");
      ExpectBits(o.getAngularVelocity(), b.getAngularVelocity(), "angular velocity");
      ExpectBits(o.getInterpolationLinearVelocity(), b.getInterpolationLinearVelocity(), "interpolated velocity");
      ExpectBits(o.getTotalForce(), b.getTotalForce(), "force");
      ExpectBits(o.getTotalTorque(), b.getTotalTorque(), "torque");
      ExpectBits(o.getInvInertiaTensorWorld(), b.getInvInertiaTensorWorld(), "inertia");
      ExpectBits(o.getDeactivationTime(), b.getDeactivationTime(), "time at rest");
      EXPECT_EQ(o.getActivationState(), b.getActivationState());
      btVector3 oMin, oMax, bMin, bMax;
      o.getAabb(oMin, oMax);
      b.getAabb(bMin, bMax);
      const btBroadphaseProxy* op = o.getBroadphaseHandle();
      const btBroadphaseProxy* bp = b.getBroadphaseHandle();
      ASSERT_EQ(op != nullptr, bp != nullptr);
      if (op) {
        ExpectBits(op->m_aabbMin, bp->m_aabbMin, "bounds");
        ExpectBits(op->m_aabbMax, bp->m_aabbMax, "bounds");
      }
    }
  }

  DynamicsWorld& ours() { return *static_cast<DynamicsWorld*>(ours_.world.get()); }

 private:
  template <class T>
  static void ExpectBits(const T& ours, const T& bullets, const char* what) {
    EXPECT_EQ(std::memcmp(&ours, &bullets, sizeof(T)), 0) << what;
  }

  struct Side {
    std::unique_ptr<btDefaultCollisionConfiguration> configuration = std::make_unique<btDefaultCollisionConfiguration>();
    std::unique_ptr<btCollisionDispatcher> dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    std::unique_ptr<btDbvtBroadphase> broadphase = std::make_unique<btDbvtBroadphase>();
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<std::unique_ptr<btGeneric6DofSpring2Constraint>> joints;
  };
  // Before any Bullet object: a block must go back to the allocator that made it.
  bool allocatorInstalled_ = (InstallBulletAllocator(), true);
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  ReservingSolver ourSolver_;
  btSequentialImpulseConstraintSolver bulletsSolver_;
  Side ours_;
  Side bullets_;
};

struct Scenario {
  const char* name;
  int steps;
  std::function<void(Twin&)> build;
  std::function<void(Twin&, int)> during;  // before each step
};

btCollisionShape* Box(Twin& t, btVector3 half) { return t.Shape(std::make_unique<btBoxShape>(half)); }
btCollisionShape* Ball(Twin& t, float radius) { return t.Shape(std::make_unique<btSphereShape>(radius)); }

int Floor(Twin& t) { return t.Add(Box(t, {20, 0.5f, 20}), 0, {0, -0.5f, 0}); }

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> scenarios = {
      // A stack settles and falls asleep; a ball thrown in wakes it. Sleeping bodies are walked too:
      // their predicted pose and their zeroed velocities must come out as Bullet's.
      {"a stack falls asleep and a ball wakes it", 320,
       [](Twin& t) {
         Floor(t);
         for (int i = 0; i < 4; ++i) t.Add(Box(t, {0.5f, 0.5f, 0.5f}), 1, {0.05f * i, 0.5f + 1.0f * i, 0});
         t.Add(Ball(t, 0.3f), 2, {-6, 0.3f, 0}, [](btRigidBody& b) { b.setActivationState(ISLAND_SLEEPING); });
       },
       [](Twin& t, int step) {
         if (step == 220) t.Change(5, [](btDiscreteDynamicsWorld&, btRigidBody& b) {
           b.activate(true);
           b.setLinearVelocity(btVector3(12, 1, 0));
         });
       }},
      // A kinematic box moved by hand pushes loose boxes about: Bullet derives its velocity from the
      // move, and the boxes it touches wake.
      {"a kinematic pusher moves loose boxes", 160,
       [](Twin& t) {
         Floor(t);
         for (int i = 0; i < 5; ++i) t.Add(Box(t, {0.4f, 0.4f, 0.4f}), 1, {1.0f + 0.9f * i, 0.4f, 0.1f * i});
         t.Add(Box(t, {0.5f, 0.5f, 1.5f}), 0, {-1, 0.5f, 0}, [](btRigidBody& b) {
           b.setCollisionFlags(b.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
           b.setActivationState(DISABLE_DEACTIVATION);
         });
       },
       [](Twin& t, int step) {
         t.Change(6, [step](btDiscreteDynamicsWorld&, btRigidBody& b) {
           btTransform pose = b.getWorldTransform();
           pose.setOrigin(btVector3(-1 + 0.04f * step, 0.5f, 0));
           pose.setRotation(btQuaternion(btVector3(0, 1, 0), 0.01f * step));
           b.setWorldTransform(pose);
         });
       }},
      // A chain of jointed limbs hanging from a static post swings, with damping on some and no
      // gravity on one; the solver holds every limb of the island together.
      {"a jointed chain swings from a post", 200,
       [](Twin& t) {
         Floor(t);
         const int post = t.Add(Box(t, {0.2f, 2, 0.2f}), 0, {0, 2, 0});
         int last = post;
         for (int i = 0; i < 6; ++i) {
           const int limb = t.Add(t.Shape(std::make_unique<btCapsuleShape>(0.15f, 0.5f)), 1, {0.8f * (i + 1), 3.8f, 0},
                                  [i](btRigidBody& b) {
                                    if (i % 2) b.setDamping(0.3f, 0.6f);
                                    if (i == 4) b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
                                  });
           t.Join(last, limb, {0.8f * i + 0.4f, 3.8f, 0});
           last = limb;
         }
       },
       {}},
      // Bullet walks the bodies that were dynamic when added. One made static later stays on its
      // list; one added static and made dynamic later stays off it, though its island is solved.
      {"bodies whose mass changes after they were added", 150,
       [](Twin& t) {
         Floor(t);
         t.Add(Box(t, {0.5f, 0.5f, 0.5f}), 1, {0, 3, 0});
         t.Add(Box(t, {0.5f, 0.5f, 0.5f}), 0, {3, 0.5f, 0});
         t.Add(Ball(t, 0.4f), 1, {3, 3, 0.2f});
       },
       [](Twin& t, int step) {
         if (step == 30) t.Change(1, [](btDiscreteDynamicsWorld&, btRigidBody& b) { b.setMassProps(0, btVector3(0, 0, 0)); });
         if (step == 40) t.Change(2, [](btDiscreteDynamicsWorld&, btRigidBody& b) {
           btVector3 inertia;
           b.getCollisionShape()->calculateLocalInertia(1, inertia);
           b.setMassProps(1, inertia);
           b.forceActivationState(ACTIVE_TAG);
         });
       }},
      // Bodies leave and come back while others fall: Bullet's body list is reordered each time.
      {"bodies leave the world and come back", 180,
       [](Twin& t) {
         Floor(t);
         for (int i = 0; i < 8; ++i) t.Add(Ball(t, 0.3f), 1, {0.7f * i, 1 + 0.5f * i, 0.1f * (i % 3)});
       },
       [](Twin& t, int step) {
         if (step == 20 || step == 60) t.Change(3, [](btDiscreteDynamicsWorld& w, btRigidBody& b) { w.removeRigidBody(&b); });
         if (step == 25) t.Change(6, [](btDiscreteDynamicsWorld& w, btRigidBody& b) { w.removeRigidBody(&b); });
         if (step == 40 || step == 90) t.Change(3, [](btDiscreteDynamicsWorld& w, btRigidBody& b) { w.addRigidBody(&b); });
         if (step == 70) t.Change(6, [](btDiscreteDynamicsWorld& w, btRigidBody& b) { w.addRigidBody(&b); });
       }},
  };
  return scenarios;
}

TEST(BulletStep, EveryBodyMatchesBulletsOwnStepBitForBit) {
  for (const Scenario& scenario : Scenarios()) {
    SCOPED_TRACE(scenario.name);
    Twin twin;
    scenario.build(twin);
    for (int step = 0; step < scenario.steps; ++step) {
      if (scenario.during) scenario.during(twin, step);
      twin.Step(0.02f);
      twin.ExpectSame(step);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
