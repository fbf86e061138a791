/*
 * Checks the physics world as a whole: that a run repeats bit for bit, that layer settings come
 * from a data asset, that joints and bodies survive a prefab file, and that absurd numbers stay
 * with the body they were given to. Tests that need motion build a scene in a TestEngine, step it
 * at kStep and read poses, velocities or logged warnings. Layer names are static state that
 * outlives an engine, which is why the settings fixture resets them. Watchdog tests with several
 * cases build a new fixture per case, so one blown-up chain cannot affect the next.
 */
#include "engine/core/FileIO.h"
#include "engine/core/ObjectLayers.h"
#include "engine/data/Json.h"
#include "engine/scene/SceneFile.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/ConfigurableJoint.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <cmath>
#include <cstring>
#include <filesystem>

using namespace engine;
using namespace physics_tests;

namespace {

// A floor, a leaning stack of boxes and a driven chain whose targets change over time.
std::vector<float> RunBusyScene() {
  // A new engine per call means the second run inherits no bodies, contacts or joints from the
  // first; both build the same scene in the same order.
  testing_support::TestEngine t{kStep};
  Scene& s = t.scene();
  SceneObject& floor = s.CreateObject("Floor");
  floor.transform().SetPosition({0, -0.5f, 0});
  floor.AddComponent<BoxCollider>().size = {20, 1, 20};
  std::vector<RigidBody*> bodies;
  for (int i = 0; i < 6; ++i) {
    SceneObject& o = s.CreateObject("Crate");
    // Crate 5, the top one, starts at x = 0.25 and y = 5.55, turned 35 degrees.
    o.transform().SetPosition({0.05f * i, 0.5f + 1.01f * i, 0});
    o.transform().SetRotation(Quaternion::AngleAxis(7.0f * i, Vector3::up()));
    bodies.push_back(&o.AddComponent<RigidBody>());
    o.AddComponent<BoxCollider>();
  }
  RigidBody* previous = nullptr;
  for (int i = 0; i < 5; ++i) {
    SceneObject& o = s.CreateObject("Link");
    o.transform().SetPosition({3 + 0.6f * i, 4, 0});
    auto& body = o.AddComponent<RigidBody>();
    o.AddComponent<CapsuleCollider>().direction = 0;
    o.GetComponent<CapsuleCollider>()->radius = 0.1f;
    o.GetComponent<CapsuleCollider>()->height = 0.6f;
    auto& joint = o.AddComponent<ConfigurableJoint>();
    // Null for the first link, which therefore hangs from the world; each later link is tied to
    // the one before it. Links are 0.6 apart, so an anchor at -0.3 lies midway between two
    // neighbours.
    joint.connectedBody = previous;
    joint.anchor = {-0.3f, 0, 0};
    joint.xMotion = joint.yMotion = joint.zMotion = ConfigurableJointMotion::Locked;
    joint.angularXDrive.positionSpring = joint.angularYZDrive.positionSpring = 30;
    joint.angularYZDrive.positionDamper = 1;
    bodies.push_back(&body);
    previous = &body;
  }
  std::vector<float> poses;
  // 120 steps are 2.4 s. The target is written before each step, so that step already uses it; the
  // angle 20 * sin(step * 0.1) reaches about 20 degrees at step 16 and -20 at step 47.
  for (int step = 0; step < 120; ++step) {
    for (auto* joint : s.FindAll<ConfigurableJoint>())
      joint->targetRotation = Quaternion::AngleAxis(20 * std::sin(step * 0.1f), Vector3{0, 1, 1}.normalized());
    t.StepFrames(1);
  }
  // Seven floats per body, crates first and then links: 11 bodies give 77 values.
  for (RigidBody* b : bodies) {
    Vector3 p = b->position();
    Quaternion q = b->rotation();
    poses.insert(poses.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
  }
  return poses;
}

TEST(PhysicsWorld, TwoRunsOfTheSameSceneAgreeBitForBit) {
  std::vector<float> first = RunBusyScene();
  std::vector<float> second = RunBusyScene();
  // The sizes must match first, because the byte comparison reads first.size() floats from both
  // buffers. Comparing bytes is stricter than comparing floats: 0.0 and -0.0 would count as
  // different.
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
  // The scene did move: the chain swung and the stack settled or fell.
  EXPECT_NE(first[7 * 6 + 1], 4.0f);
}

class PhysicsSettingsAsset : public ::testing::Test {
 protected:
  // Loading a settings asset changes the static layer names, so without this reset a name such as
  // Hammer would still be there for a later test in the same process.
  void TearDown() override { Layers::Reset(); }
  testing_support::TempDir resources;
  // Call this before building the engine, so that the file is in place whenever the world reads
  // it.
  void Write(const std::string& text) {
    std::filesystem::create_directories(resources.path() / "Settings");
    WriteFileAtomic(resources.path() / "Settings" / "Physics.json", text);
  }
};

TEST_F(PhysicsSettingsAsset, TheWorldReadsLayerNamesAndItsMatrixFromTheDataAsset) {
  std::string masks;
  // Mask 8 has bit 11 cleared, 0xFFFFF7FF or 4294965247 in decimal, while mask 11 keeps bit 8. The
  // two halves of the matrix disagree, so the checks below show how the world settles a pair that
  // only one side switches off.
  for (int i = 0; i < 32; ++i) masks += (i ? "," : "") + std::to_string(i == 8 ? 0xFFFFFFFFu & ~(1u << 11) : 0xFFFFFFFFu);
  std::string names = "\"Default\"";
  // Slot 0 is already written, so the loop starts at 1 and brings the list to 32 names, with only
  // slots 0 and 12 not empty.
  for (int i = 1; i < 32; ++i) names += i == 12 ? ",\"Hammer\"" : ",\"\"";
  Write("{\"type\": \"PhysicsSettings\", \"layerNames\": [" + names + "], \"layerCollisionMasks\": [" + masks + "]}");
  testing_support::TestEngine t{kStep, resources.path()};
  PhysicsWorld& world = t.scene().System<PhysicsWorld>();
  EXPECT_FALSE(world.GetLayerCollision(8, 11));
  EXPECT_FALSE(world.GetLayerCollision(11, 8));  // one side switched off is enough
  EXPECT_TRUE(world.GetLayerCollision(8, 9));
  EXPECT_EQ(Layers::NameToLayer("Hammer"), 12);
  EXPECT_EQ(Layers::NameToLayer("RagdollPhysics"), 8);  // empty names keep the built-in ones
}

TEST_F(PhysicsSettingsAsset, AMissingOrDamagedAssetGivesEveryLayerPairWithAWarning) {
  // The missing case has to come first: both passes share one resource directory, and the damaged
  // file stays there once written.
  for (bool damaged : {false, true}) {
    if (damaged) Write("{\"type\": \"PhysicsSettings\", \"layerCollisionMasks\": [1, 2");
    // Made before the engine, so warnings logged while the engine and its world start up are
    // caught too.
    testing_support::QuietLog log;
    testing_support::TestEngine t{kStep, resources.path()};
    PhysicsWorld& world = t.scene().System<PhysicsWorld>();
    SCOPED_TRACE(damaged ? "damaged" : "missing");
    EXPECT_TRUE(world.GetLayerCollision(8, 11));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no Settings/Physics in the resources"));
  }
}

TEST(PhysicsWorld, TheShippedSettingsNameTheGamesLayers) {
  testing_support::TestEngine t{kStep};
  PhysicsWorld& world = t.scene().System<PhysicsWorld>();
  EXPECT_EQ(Layers::NameToLayer("Default"), 0);
  EXPECT_EQ(Layers::NameToLayer("RagdollPhysics"), 8);
  EXPECT_EQ(Layers::NameToLayer("HorsePhysics"), 9);
  EXPECT_TRUE(world.GetLayerCollision(8, 9));
}

TEST(PhysicsFiles, EveryJointAndBodyPropertyRoundTripsThroughAPrefabFile) {
  // Neither scene in this test is stepped, so the values compared at the end are the ones set
  // here, untouched by simulation.
  Scene authoring(nullptr, "Authoring", false);
  SceneObject& root = authoring.CreateObject("Ragdoll");
  auto& hips = root.AddComponent<RigidBody>();
  hips.SetMass(12);
  hips.SetDrag(0.5f);
  hips.SetAngularDrag(2);
  hips.SetUseGravity(false);
  hips.SetIsKinematic(true);
  hips.SetCenterOfMass({0, 0.1f, 0});
  hips.SetMaxAngularVelocity(20);
  hips.SetConstraints(RigidbodyConstraints::FreezeRotationY);
  auto& hipBox = root.AddComponent<BoxCollider>();
  hipBox.size = {0.3f, 0.2f, 0.2f};
  hipBox.center = {0, 0.05f, 0};
  hipBox.isTrigger = true;
  hipBox.excludeLayers = 1u << 9;

  SceneObject& leg = authoring.CreateObject("Leg", &root.transform());
  leg.AddComponent<RigidBody>();
  auto& legCapsule = leg.AddComponent<CapsuleCollider>();
  legCapsule.radius = 0.07f;
  legCapsule.height = 0.5f;
  legCapsule.direction = 2;
  auto& character = leg.AddComponent<CharacterJoint>();
  // This points at a body on another object of the same prefab. After loading, the reference must
  // lead to the copied hips, not to these.
  character.connectedBody = &hips;
  character.anchor = {0, 0.25f, 0};
  character.axis = {0, 0, 1};
  character.autoConfigureConnectedAnchor = false;
  character.connectedAnchor = {0, -0.1f, 0};
  character.breakForce = 500;
  character.enableCollision = true;
  character.enablePreprocessing = false;
  character.massScale = 2;
  character.connectedMassScale = 0.5f;
  character.swingAxis = {1, 0, 0};
  character.lowTwistLimit = {-30, 0.1f, 1};
  character.highTwistLimit = {45, 0.2f, 2};
  character.swing1Limit = {25, 0.3f, 3};
  character.swing2Limit = {35, 0.4f, 4};
  character.twistLimitSpring = {5, 1};
  character.swingLimitSpring = {6, 2};
  character.enableProjection = true;
  character.projectionDistance = 0.3f;
  character.projectionAngle = 90;

  SceneObject& arm = authoring.CreateObject("Arm", &root.transform());
  arm.AddComponent<RigidBody>();
  auto& configurable = arm.AddComponent<ConfigurableJoint>();
  configurable.connectedBody = &hips;
  configurable.secondaryAxis = {0, 0, 1};
  configurable.xMotion = ConfigurableJointMotion::Locked;
  configurable.yMotion = ConfigurableJointMotion::Limited;
  configurable.angularXMotion = ConfigurableJointMotion::Limited;
  configurable.angularYMotion = ConfigurableJointMotion::Locked;
  configurable.linearLimit = {0.2f, 0, 0};
  configurable.lowAngularXLimit = {-50, 0.1f, 0};
  configurable.highAngularXLimit = {60, 0.2f, 0};
  configurable.angularYLimit = {10, 0, 0.5f};
  configurable.angularZLimit = {20, 0, 0.25f};
  configurable.angularXDrive = {180, 3, 1000, true};
  configurable.angularYZDrive = {90, 4, 500, false};
  configurable.targetRotation = Quaternion::AngleAxis(30, Vector3::up());
  configurable.projectionMode = JointProjectionMode::PositionAndRotation;
  configurable.projectionDistance = 0.2f;
  configurable.projectionAngle = 45;
  configurable.configuredInWorldSpace = true;
  // The two joints set opposite halves of the break limits, breakForce on the leg and breakTorque
  // here. The half left alone must come back as the largest float, which the checks at the end
  // read.
  configurable.breakTorque = 300;

  Json file = SaveObjects({&root}, "Prefab");
  Scene copy(nullptr, "Copy", false);
  std::vector<SceneObject*> roots = LoadObjects(copy, file, nullptr, "round trip");
  ASSERT_EQ(roots.size(), 1u);
  // Saving the copy must give the same file again. A property that saving left out would be absent
  // from both files and still compare equal, so the checks that follow read the copy's own values.
  EXPECT_EQ(SaveObjects(roots, "Prefab"), file);

  auto* hips2 = roots[0]->GetComponent<RigidBody>();
  ASSERT_NE(hips2, nullptr);
  EXPECT_FLOAT_EQ(hips2->mass(), 12);
  EXPECT_FLOAT_EQ(hips2->drag(), 0.5f);
  EXPECT_FALSE(hips2->useGravity());
  EXPECT_TRUE(hips2->isKinematic());
  // Nothing above switches this off directly; giving an explicit centre of mass does it, and that
  // has to survive the file as well.
  EXPECT_FALSE(hips2->automaticCenterOfMass());
  EXPECT_EQ(hips2->centerOfMass(), (Vector3{0, 0.1f, 0}));
  EXPECT_EQ(hips2->constraints(), RigidbodyConstraints::FreezeRotationY);
  auto* box2 = roots[0]->GetComponent<BoxCollider>();
  EXPECT_EQ(box2->excludeLayers, 1u << 9);
  EXPECT_TRUE(box2->isTrigger);

  auto* character2 = roots[0]->transform().Find("Leg")->object().GetComponent<CharacterJoint>();
  ASSERT_NE(character2, nullptr);
  EXPECT_EQ(character2->connectedBody.get(), hips2);
  EXPECT_EQ(character2->swing2Limit, character.swing2Limit);
  EXPECT_EQ(character2->twistLimitSpring, character.twistLimitSpring);
  EXPECT_FLOAT_EQ(character2->breakTorque, std::numeric_limits<float>::max());
  EXPECT_FALSE(character2->enablePreprocessing);
  EXPECT_TRUE(character2->enableProjection);

  auto* configurable2 = roots[0]->transform().Find("Arm")->object().GetComponent<ConfigurableJoint>();
  ASSERT_NE(configurable2, nullptr);
  EXPECT_EQ(configurable2->angularXDrive, configurable.angularXDrive);
  EXPECT_EQ(configurable2->angularYZDrive, configurable.angularYZDrive);
  EXPECT_EQ(configurable2->lowAngularXLimit, configurable.lowAngularXLimit);
  EXPECT_EQ(configurable2->yMotion, ConfigurableJointMotion::Limited);
  EXPECT_EQ(configurable2->projectionMode, JointProjectionMode::PositionAndRotation);
  EXPECT_EQ(configurable2->targetRotation, configurable.targetRotation);
  EXPECT_FLOAT_EQ(configurable2->breakForce, std::numeric_limits<float>::max());
}

TEST(PhysicsFiles, ABodyLoadedWithAMassOfZeroWeighsOneKilogramWithAWarning) {
  testing_support::QuietLog log;
  testing_support::TestEngine t{kStep};
  Json file = Json::parse(R"({"type": "Prefab", "objects": [{"name": "Crate",
      "components": [{"type": "RigidBody", "mass": 0}, {"type": "BoxCollider"}]}]})");
  std::vector<SceneObject*> roots = LoadObjects(t.scene(), file, &t.engine().resources(), "Prefabs/Crate");
  ASSERT_EQ(roots.size(), 1u);
  auto* body = roots[0]->GetComponent<RigidBody>();
  EXPECT_FLOAT_EQ(body->mass(), 1);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "[RigidBody] Crate: a mass of 0 is not above zero; it weighs 1 kg"));
  t.StepFrames(10);
  // The file gives no position, so the crate starts at the origin; 10 steps are 0.2 s, in which it
  // falls about 0.2 m.
  EXPECT_LT(body->position().y, 0);  // it falls like any other body
}

// ---- the watchdog: bad numbers stop at the body they were given to ----------------------------

class PhysicsWatchdog : public PhysicsTest {
 protected:
  // Five 1 kg links in a row, each held to the one before by a locked joint, the first to the world.
  std::vector<RigidBody*> Chain() {
    std::vector<RigidBody*> links;
    for (int i = 0; i < 5; ++i) {
      RigidBody& link = Body("Link" + std::to_string(i), {0.6f * i, 4, 0});
      // Without gravity the chain stays where it is built, so later motion comes from what a test
      // does to it. The boxes are 0.5 long and 0.6 apart, which leaves a gap of 0.1: neighbours
      // act on each other through their joints, not through contact.
      link.SetUseGravity(false);
      Box(link.object(), {0.5f, 0.2f, 0.2f});
      auto& joint = link.object().AddComponent<ConfigurableJoint>();
      if (!links.empty()) joint.connectedBody = links.back();
      joint.anchor = {-0.3f, 0, 0};
      joint.xMotion = joint.yMotion = joint.zMotion = ConfigurableJointMotion::Locked;
      joint.angularXDrive.positionSpring = joint.angularYZDrive.positionSpring = 20;
      links.push_back(&link);
    }
    return links;
  }
  // Reads the pose from the body and from its transform, because a bad number could remain in
  // either one. The velocity needs no finite check of its own: a NaN magnitude is not below 50, so
  // the comparison fails.
  static bool Sound(RigidBody& body) {
    return IsFinite(body.position()) && IsFinite(body.rotation()) && body.velocity().magnitude() < 50 &&
           IsFinite(body.transform().position()) && IsFinite(body.transform().rotation());
  }
};

TEST_F(PhysicsWatchdog, AnAbsurdPushOrPoseGivenToOneLinkReachesNoOtherBody) {
  struct Case {
    const char* what;
    void (*give)(RigidBody&);
  };
  // The first eight values are finite, so a check for finite input alone would let them in: 1e30
  // is a valid float, but its square, 1e60, is past the float limit of about 3.4e38. The last two
  // are NaN and arrive through the transform instead of a call on the body.
  const Case cases[] = {
      {"an impulse of 1e30", [](RigidBody& b) { b.AddForce({0, 1e30f, 0}, ForceMode::Impulse); }},
      {"an impulse of the largest float", [](RigidBody& b) { b.AddForce({0, std::numeric_limits<float>::max(), 0}, ForceMode::Impulse); }},
      {"a force of the largest float", [](RigidBody& b) { b.AddForce({std::numeric_limits<float>::max(), 0, 0}); }},
      {"a push at a point of 1e30", [](RigidBody& b) { b.AddForceAtPosition({0, 1e30f, 0}, b.position() + Vector3{1, 0, 0}, ForceMode::VelocityChange); }},
      {"a torque impulse of the largest float", [](RigidBody& b) { b.AddTorque({0, 0, std::numeric_limits<float>::max()}, ForceMode::Impulse); }},
      {"a velocity of 1e30", [](RigidBody& b) { b.SetVelocity({1e30f, 0, 0}); }},
      {"a spin of 1e30", [](RigidBody& b) { b.SetAngularVelocity({0, 1e30f, 0}); }},
      {"a position of 1e30", [](RigidBody& b) { b.SetPosition({1e30f, 0, 0}); }},
      {"a NaN position on its transform", [](RigidBody& b) { b.transform().SetPosition({std::nanf(""), 0, 0}); }},
      {"a NaN rotation on its transform", [](RigidBody& b) { b.transform().SetLocalRotation({0, std::nanf(""), 0, 1}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fixture of its own gives each case an untouched engine and chain. The empty TestBody makes
    // the class concrete, and the using lines open the protected members to this function.
    struct Fresh : PhysicsWatchdog {
      void TestBody() override {}
      using PhysicsWatchdog::Chain;
      using PhysicsTest::t;
    } f;
    testing_support::QuietLog log;
    std::vector<RigidBody*> links = f.Chain();
    // Lets the joints be built and hold before the value arrives, so the case acts on a live
    // chain.
    f.t.StepFrames(5);
    // The middle link has neighbours on both sides, so a bad value spreading through the joints in
    // either direction would show.
    c.give(*links[2]);
    for (int step = 0; step < 50; ++step) {
      f.t.StepFrames(1);
      for (RigidBody* link : links) ASSERT_TRUE(Sound(*link)) << link->object().name() << " after step " << step;
    }
    // Together the two bounds ask for exactly one warning over 50 steps, so a link that was
    // reported again at each step would fail.
    EXPECT_GE(log.Count(LogLevel::Warning), 1);
    EXPECT_LE(log.Count(LogLevel::Warning), 1) << "one warning, for the link that was given the value";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Link2"));
  }
}

TEST_F(PhysicsWatchdog, PushesThatPassOneByOneButTogetherWouldBlowUpPutTheBodyBackAtRest) {
  // Each push gives at most a few thousand m/s (or rad/s) within a step, within the bound; a
  // thousand of them do not. The body is put back before the step, so its neighbours feel nothing.
  struct Case {
    const char* what;
    void (*push)(RigidBody&);
  };
  // On a 1 kg link, 25000 N for 0.02 s adds 500 m/s, and a thousand of them 500000 m/s. For a
  // solid box of this size, a torque of 5000 adds roughly 4100 rad/s. The last case pushes at the
  // link's end face, 0.25 from its centre, and so adds speed and spin together.
  const Case cases[] = {
      {"forces", [](RigidBody& b) { b.AddForce({0, 25000, 0}); }},
      {"torques", [](RigidBody& b) { b.AddTorque({0, 0, 5000}); }},
      {"forces at a point", [](RigidBody& b) { b.AddForceAtPosition({0, 25000, 0}, b.position() + Vector3{0.25f, 0, 0}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct Fresh : PhysicsWatchdog {
      void TestBody() override {}
      using PhysicsWatchdog::Chain;
      using PhysicsTest::t;
    } f;
    testing_support::QuietLog log;
    std::vector<RigidBody*> links = f.Chain();
    f.t.StepFrames(5);
    Vector3 before = links[4]->position();
    // No step runs between these calls, so the pushes pile up and take effect in one step.
    for (int i = 0; i < 1000; ++i) c.push(*links[4]);
    for (int step = 0; step < 20; ++step) {
      f.t.StepFrames(1);
      for (RigidBody* link : links) ASSERT_TRUE(Sound(*link)) << link->object().name() << " after step " << step;
    }
    // Staying within 5 cm means the pushes were dropped; a speed that was merely capped would have
    // carried the link further.
    EXPECT_LT((links[4]->position() - before).magnitude(), 0.05f);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Link4: its motion stopped being finite"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  }
}

TEST_F(PhysicsWatchdog, EveryBodyIsCheckedAfterTheStepWhetherOrNotAProjectingJointTiesItToAnother) {
  // A body that leaves the speed bound within the step is put back, and a spin over the body's
  // limit is capped; both after the step, for a body alone and for one a projecting joint ties a
  // companion to. The companion is pulled to where the body was put back, not to where it blew up.
  for (bool tethered : {false, true}) {
    SCOPED_TRACE(tethered ? "tethered" : "alone");
    struct Fresh : PhysicsWatchdog {
      void TestBody() override {}
      using PhysicsTest::Body;
      using PhysicsTest::t;
    } f;
    testing_support::QuietLog log;
    // Neither body gets a collider and there is no floor, so only gravity, the velocities set
    // below and the joints can move them.
    RigidBody& runaway = f.Body("Runaway", {0, 50, 0});
    RigidBody& spinner = f.Body("Spinner", {10, 50, 0});
    spinner.SetUseGravity(false);
    spinner.SetMaxAngularVelocity(2);
    std::vector<RigidBody*> companions;
    if (tethered) {
      // The runaway comes first, so companions[0] belongs to it and companions[1] to the spinner.
      // Each companion starts exactly where its partner is, with no gap for projection to close
      // yet.
      for (RigidBody* held : {&runaway, &spinner}) {
        RigidBody& companion = f.Body("Companion" + held->object().name(), held->position());
        companion.SetUseGravity(false);
        auto& joint = companion.object().AddComponent<ConfigurableJoint>();
        joint.connectedBody = held;
        // With every motion free the joint itself holds nothing, so projection alone can bring the
        // companion along. Where the companion ends up therefore shows which pose projection used.
        joint.xMotion = joint.yMotion = joint.zMotion = ConfigurableJointMotion::Free;
        joint.angularXMotion = joint.angularYMotion = joint.angularZMotion = ConfigurableJointMotion::Free;
        joint.projectionMode = JointProjectionMode::PositionAndRotation;
        joint.projectionDistance = 0.05f;
        companions.push_back(&companion);
      }
    }
    f.t.StepFrames(2);
    Vector3 before = runaway.position();
    // Gravity adds 9.81 * 0.02 = 0.196 m/s, which makes about 10000.1. One step at that speed
    // covers some 200 m, so the half-metre check below tells a restored body from one that moved.
    runaway.SetVelocity({0, -9999.9f, 0});  // within the bound; gravity takes it past in the step
    spinner.SetAngularVelocity({0, 10, 0});
    f.t.StepFrames(1);
    EXPECT_LT((runaway.position() - before).magnitude(), 0.5f);
    EXPECT_LT(runaway.velocity().magnitude(), 0.5f);
    EXPECT_NEAR(spinner.angularVelocity().magnitude(), 2, 1e-3f);
    // The single warning is the runaway's: capping the spinner from 10 to 2 rad/s is done without
    // one.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "Runaway: its motion stopped being finite"));
    if (tethered) {
      // Twice the projection distance of 0.05. If the companion had followed the runaway's pose
      // before it was put back, it would be some 200 m off.
      EXPECT_LT((companions[0]->position() - runaway.position()).magnitude(), 0.1f);
      EXPECT_LT((companions[1]->position() - spinner.position()).magnitude(), 0.1f);
    }
  }
}

TEST_F(PhysicsWatchdog, AColliderLeftOutForItsSizeBelongsToNoBodyAndStandsAloneOnceTheBodyGoes) {
  // Nested scales of 1e30 make the part's world size infinite: it is left out. When the body goes
  // and the sizes become sane, the part must be a plain static box, not a part of the gone body.
  testing_support::QuietLog log;
  RigidBody& body = Body("Giant", {0, 3, 0});
  body.SetUseGravity(false);
  // A scale of 1e30 still fits in a float; multiplied by the part's own 1e30 below it gives 1e60,
  // which overflows to infinity.
  body.transform().SetLocalScale({1e30f, 1e30f, 1e30f});
  SceneObject& part = Object("Part", {0, 3, 0}, &body.transform());
  part.transform().SetLocalScale({1e30f, 1e30f, 1e30f});
  Box(part, {1, 1, 1});
  Steps(2);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Giant/Part: size or centre is not finite"));
  // Taken before the body is destroyed, because the body reference cannot be used afterwards to
  // reach the transform.
  engine::Transform& giant = body.transform();  // the object stays; its body component goes
  scene().DestroyNow(body);
  // The world steps with the body gone while the part's size is still infinite; only then do the
  // scales return to 1.
  Steps(2);
  giant.SetLocalScale({1, 1, 1});
  part.transform().SetLocalScale({1, 1, 1});
  RigidBody& ball = Body("Ball", {0, 6, 0});
  Ball(ball.object(), 0.25f);
  // The ball drops 2.25 m in about 0.7 s, or 34 steps, and the rest of the 2.4 s lets it settle at
  // 3.5 + 0.25 = 3.75. With the part still left out, it would fall far below that.
  Steps(120);
  EXPECT_NEAR(ball.position().y, 3.75f, 0.05f);  // resting on the part's top face at 3.5
}

}  // namespace
