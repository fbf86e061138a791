// Cost of one physics step of a battle-sized world: 20 ragdolls of 10 capsule bones
// (200 bodies) whose 180 joints are driven towards moving targets, resting on a floor.
#include "engine/app/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Scene.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace engine;

// Builds each ragdoll as a chain from the bottom bone up. The bottom bone has no predecessor and
// so no joint: 10 bones give 9 joints, and 20 ragdolls give 180. The pointers added to joints are
// borrowed from components in the scene, so use them only while it lives.
void BuildRagdolls(Scene& scene, int ragdolls, int bones, std::vector<ConfigurableJoint*>& joints) {
  SceneObject& floor = scene.CreateObject("Floor");
  // The box is 1 thick and centred at -0.5, which puts its top face at y = 0.
  floor.transform().SetPosition({0, -0.5f, 0});
  floor.AddComponent<BoxCollider>().size = {100, 1, 100};
  for (int r = 0; r < ragdolls; ++r) {
    RigidBody* previous = nullptr;
    Transform* parent = nullptr;
    for (int b = 0; b < bones; ++b) {
      SceneObject& bone = scene.CreateObject("Bone", parent);
      bone.SetLayer(8);
      // Ragdolls stand 3 apart in rows of five; number 7 lands at x = 6, z = 3. Bones are 0.35
      // apart, the capsule height.
      bone.transform().SetPosition({static_cast<float>(r % 5) * 3, 0.3f + 0.35f * static_cast<float>(b),
                                    static_cast<float>(r / 5) * 3});
      auto& body = bone.AddComponent<RigidBody>();
      body.SetMass(2);
      auto& capsule = bone.AddComponent<CapsuleCollider>();
      capsule.radius = 0.1f;
      capsule.height = 0.35f;
      if (previous) {
        auto& joint = bone.AddComponent<ConfigurableJoint>();
        joint.connectedBody = previous;
        // Half a bone below this centre, where it meets the previous one: bone 1 at y 0.65 and
        // bone 0 at 0.3 share the point 0.475.
        joint.anchor = {0, -0.175f, 0};
        joint.xMotion = joint.yMotion = joint.zMotion = ConfigurableJointMotion::Locked;
        joint.angularXDrive.positionSpring = joint.angularYZDrive.positionSpring = 180;
        joint.angularXDrive.positionDamper = joint.angularYZDrive.positionDamper = 2;
        joints.push_back(&joint);
      }
      previous = &body;
      parent = &bone.transform();  // bones nest like a skeleton's
    }
  }
}

void PhysicsStep(benchmark::State& state) {
  EngineConfig config;
  config.dataDir = std::filesystem::temp_directory_path() / "newgame-bench";
  Engine engine(config, std::make_unique<SimulatedClock>());
  Scene& scene = engine.scene();
  std::vector<ConfigurableJoint*> joints;
  BuildRagdolls(scene, 20, 10, joints);
  PhysicsWorld& world = scene.System<PhysicsWorld>();
  // One simulated second, run before the timed loop so the drop is not measured.
  for (int i = 0; i < 50; ++i) world.FixedStep(0.02f);  // let the ragdolls settle on the floor

  // Counts steps across iterations, so the target swings smoothly between -25 and 25, a full cycle
  // taking about 126 steps.
  int step = 0;
  for (auto _ : state) {
    // The followers write a new target into every joint once per frame.
    Quaternion target = Quaternion::AngleAxis(25 * std::sin(0.05f * static_cast<float>(step++)), Vector3::right());
    for (ConfigurableJoint* joint : joints) joint->targetRotation = target;
    world.FixedStep(0.02f);
  }
  state.counters["bodies"] = static_cast<double>(world.bodyCount());
  state.counters["joints"] = static_cast<double>(world.jointCount());
  // One item is one step, so the reported item rate reads as steps per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PhysicsStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
