/*
 * Runs a PositionAnchor inside a test engine and checks where its bodies, its heading and its log
 * messages end up. The first stepped frame fixes a slot for each listed body relative to the
 * anchor, so bodies and settings are put in place before Start; after that a test moves a body,
 * the anchor or the stick, steps a frame and reads the result. Bodies that stray too far sideways
 * are put back in their slots, except listed ones while the stick is being circled. The circling
 * detector is also tested by itself, and the last test loads and saves an anchor as JSON.
 */
#include "game/anchor/PositionAnchor.h"

#include "engine/data/Json.h"
#include "engine/scene/SceneFile.h"
#include "engine/input/Joystick.h"
#include "engine/physics/RigidBody.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using engine::LogLevel;
using engine::RigidBody;
using engine::Vector3;
using NewGame::PositionAnchor;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

/// An anchor at the origin holding gravity-free bodies, with a joystick in the scene; 60 frames a second.
class PositionAnchorTest : public ::testing::Test {
 protected:
  // Declared before the engine and so destroyed after it, which keeps the log in place while the
  // engine shuts down.
  QuietLog log;
  TestEngine t;
  // The initialisers run in order and each needs the engine above; the stick and the anchor are
  // both in the scene before the first frame is stepped.
  engine::Joystick* stick = &t.scene().CreateObject("Stick").AddComponent<engine::Joystick>();
  engine::SceneObject& anchorObject = t.scene().CreateObject("Anchor");
  PositionAnchor& anchor = anchorObject.AddComponent<PositionAnchor>();

  RigidBody& AddBody(Vector3 position) {
    auto& object = t.scene().CreateObject("Body");
    object.transform().SetPosition(position);
    auto& body = object.AddComponent<RigidBody>();
    body.SetUseGravity(false);
    // The entry holds a plain pointer to a body that belongs to the scene. The second value is
    // IsRepositionSkip, which the anchor itself changes later.
    anchor.rigidbodiesToAnchor.push_back({&body, false});
    return body;
  }
  // An entry without a body still takes up an index, as in a list that was only partly filled in.
  void AddEmptyEntry() { anchor.rigidbodiesToAnchor.push_back({nullptr, false}); }
  // The first frame initialises the anchor, so entries have to be added before this call.
  void Start() { t.StepFrames(1); }
  static void ExpectAt(const RigidBody& body, Vector3 expected) {
    EXPECT_NEAR(body.position().x, expected.x, 1e-4f);
    EXPECT_NEAR(body.position().y, expected.y, 1e-4f);
    EXPECT_NEAR(body.position().z, expected.z, 1e-4f);
  }
};

struct DriftCase {
  const char* name;
  Vector3 drift;  // from the slot
  bool putBack;
  // Makes the test framework print the case's name instead of the bytes of the struct.
  friend void PrintTo(const DriftCase& c, std::ostream* os) { *os << c.name; }
};

class PositionAnchorDrift : public PositionAnchorTest, public ::testing::WithParamInterface<DriftCase> {};

TEST_P(PositionAnchorDrift, PutsBackOnlyBodiesBeyondTheDistanceSideways) {
  const DriftCase c = GetParam();
  const Vector3 slot{1, 0.5f, 2};
  RigidBody& body = AddBody(slot);
  Start();
  // Moved only after Start, so the slot stays where the body stood at first.
  body.SetPosition(slot + c.drift);
  body.SetVelocity({0, 1, 0});  // rising changes nothing sideways
  t.StepFrames(1);
  if (c.putBack) {
    ExpectAt(body, slot);  // height restored too
    // The upward speed given above is gone, so putting a body back also stops it.
    EXPECT_EQ(body.velocity(), Vector3::zero());
  } else {
    EXPECT_FLOAT_EQ(body.position().x, slot.x + c.drift.x);
    EXPECT_FLOAT_EQ(body.position().z, slot.z + c.drift.z);
    // At 1 m/s the body climbs about 0.017 in one frame; a body left alone keeps moving.
    EXPECT_GT(body.position().y, slot.y + c.drift.y);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PositionAnchorDrift,
                         ::testing::Values(DriftCase{"ExactlyAtTheDistance", {3, 0, 0}, false},
                                           DriftCase{"ExactlyAtTheDistanceBehind", {0, 0, -3}, false},
                                           DriftCase{"JustBeyond", {3.001f, 0, 0}, true},
                                           DriftCase{"BeyondAndHigh", {2.2f, 7, 2.2f}, true},
                                           DriftCase{"FarStraightAbove", {0, 100, 0}, false},
                                           DriftCase{"FarStraightBelow", {0, -100, 0}, false}),
                         [](const ::testing::TestParamInfo<DriftCase>& info) { return std::string(info.param.name); });

TEST_F(PositionAnchorTest, SlotsMoveAndTurnWithTheAnchor) {
  RigidBody& body = AddBody({0, 0, 4});
  Start();
  anchorObject.transform().SetPosition({10, 0, 0});
  anchorObject.transform().SetRotation(engine::Quaternion::AngleAxis(90, Vector3::up()));
  t.StepFrames(1);
  // The offset 0, 0, 4 turned by 90 degrees becomes 4, 0, 0, and the anchor's 10 is added. The
  // body was left about 14.6 away from there, well past the distance, so it is moved.
  ExpectAt(body, {14, 0, 0});  // +z of the anchor now points along +x
}

TEST_F(PositionAnchorTest, HeadingSnapsToTheStickWhenTheBlendReachesOne) {
  anchor.rotationLerpSpeed = 60;  // 60 per second over a 1/60 s frame
  RigidBody& body = AddBody({0, 0, 4});
  Start();
  stick->SetValues(1, 0);  // pushed to the right
  t.StepFrames(1);
  EXPECT_FLOAT_EQ(anchor.currentRotationAngle(), 90);
  ExpectAt(body, {4, 0, 0});  // the slot in front swung to the right, 5.7 m away: put back there
}

TEST_F(PositionAnchorTest, HeadingEasesTowardsTheStickAndHoldsWhileItIsReleased) {
  AddBody({0, 0, 1});
  Start();
  stick->SetValues(1, 0);
  t.StepFrames(1);
  // The default speed of 5 per second gives a blend of 5/60 in one frame, so the heading covers a
  // twelfth of the way to 90: 7.5 degrees.
  EXPECT_NEAR(anchor.currentRotationAngle(), 90 * 5.0f / 60, 1e-4f);
  const float held = anchor.currentRotationAngle();
  // Just under a length of 0.1 the stick counts as released, so the heading stays instead of
  // turning back to 0.
  stick->SetValues(0.0999f, 0);
  t.StepFrames(3);
  EXPECT_EQ(anchor.currentRotationAngle(), held);
}

TEST_F(PositionAnchorTest, ListedIndicesMayStrayOnlyWhileTheStickIsCircled) {
  anchor.rotationLerpSpeed = 0;  // keep the slots where they are
  anchor.ignoreRepositionForIndices = {0, 5, -1};  // out-of-range entries are harmless
  RigidBody& listed = AddBody({0, 0, 0});
  RigidBody& other = AddBody({1, 0, 0});
  Start();

  // Being listed is not enough by itself: the body is 5 from its slot and the stick has not been
  // moved.
  listed.SetPosition({5, 0, 0});
  t.StepFrames(1);
  ExpectAt(listed, {0, 0, 0});  // the stick is still: put back like any other

  // The stick goes through 0, 30, 60 and 90 degrees, one step a frame, which is fast enough to
  // count as circling.
  for (int frame = 0; frame < 4; ++frame) {
    const float a = frame * 30 * engine::Deg2Rad;
    stick->SetValues(std::sin(a), std::cos(a));
    t.StepFrames(1);
  }
  // These stop the test if circling was not recognised, since the positions checked next would
  // then mean nothing.
  ASSERT_TRUE(anchor.rigidbodiesToAnchor[0].IsRepositionSkip);
  ASSERT_FALSE(anchor.rigidbodiesToAnchor[1].IsRepositionSkip);
  listed.SetPosition({5, 0, 0});
  other.SetPosition({6, 0, 0});
  // 2.1 radians is about 120 degrees, the next 30-degree step, so the circling goes on during the
  // frame that is checked.
  stick->SetValues(std::sin(2.1f), std::cos(2.1f));
  t.StepFrames(1);
  ExpectAt(listed, {5, 0, 0});
  // Also 5 from its slot, but not listed, so it is put back during the very frame in which the
  // other may stray.
  ExpectAt(other, {1, 0, 0});

  stick->SetValues(0, 0);
  t.StepFrames(1);
  // One frame with the stick released both clears the flag and puts the body back, with no delay
  // between them.
  EXPECT_FALSE(anchor.rigidbodiesToAnchor[0].IsRepositionSkip);
  ExpectAt(listed, {0, 0, 0});
}

// ---------------------------------------------------------------------------
// The circling detector, called directly on an anchor with nothing to hold (its frame update idles).

class PositionAnchorDetector : public PositionAnchorTest {
 protected:
  // Starting with an empty list leaves the anchor uninitialised, so no body or heading gets in the
  // way of the detector.
  void SetUp() override { Start(); }
  // Degrees are counted from stick up towards the right, so 0 is (0, 1) and 90 is (1, 0), matching
  // the anchor's heading.
  void Push(float degrees, float length = 1) {
    const float a = degrees * engine::Deg2Rad;
    stick->SetValues(length * std::sin(a), length * std::cos(a));
  }
  /// One frame: the anchor's own update takes the frame's sample.
  bool Frame() {
    t.StepFrames(1);
    return anchor.IsJoystickRotating(0.1f);
  }
};

TEST_F(PositionAnchorDetector, ThirdSampleAfterAPushToTheRightCountsThenTheSumDecaysPerFrame) {
  Push(90);
  EXPECT_FALSE(Frame());
  EXPECT_FALSE(Frame());
  EXPECT_TRUE(Frame());
  // The whole 90-degree change has been decayed once by now: 72.9, far above the limit of 10.
  EXPECT_FLOAT_EQ(anchor.cumulativeAngleChange(), 90 * 0.81f);
  // Asked again in the same frame: the same answer, no further decay.
  EXPECT_TRUE(anchor.IsJoystickRotating(0.1f));
  // The answer is kept per frame, so a second caller in the same frame can't wear the sum down
  // faster.
  EXPECT_TRUE(anchor.IsJoystickRotating(0.1f));
  EXPECT_FLOAT_EQ(anchor.cumulativeAngleChange(), 90 * 0.81f);
  // 72.9 * 0.81^9 = 10.2 is still above 10; 72.9 * 0.81^10 = 8.3 is not.
  for (int frame = 1; frame <= 9; ++frame) EXPECT_TRUE(Frame()) << "frame " << frame;
  EXPECT_FALSE(Frame());
  // Eleven factors of 0.81: one was already in the sum at the third sample, and ten came with the
  // frames after it.
  EXPECT_NEAR(anchor.cumulativeAngleChange(), 90 * std::pow(0.81f, 11), 1e-3f);
}

// Decay and limit have to depend on time, not on frames. At 60 frames a second, 300 degrees a
// second is 5 degrees a frame and settles near 21, above 10; 60 degrees a second is 1 a frame and
// settles near 4.3. The 20-frame case also turns 5 degrees a frame, but at only 100 degrees a
// second it must not count.
TEST_F(PositionAnchorDetector, ASweepCountsByItsRatePerSecondAtAnyFrameRate) {
  struct Sweep {
    double framesPerSecond;
    float degreesPerSecond;
    bool rotating;
  };
  // 0.81 per sixtieth settles at 4.26 times a sixtieth's change: about 141 degrees a second is the line.
  for (Sweep sweep : {Sweep{60, 300, true}, Sweep{60, 60, false}, Sweep{15, 300, true}, Sweep{15, 60, false},
                      Sweep{20, 100, false}}) {
    SCOPED_TRACE(testing::Message() << sweep.framesPerSecond << " fps, " << sweep.degreesPerSecond << " deg/s");
    stick->SetValues(0, 0);
    Frame();  // released: the detector starts over
    t.clock().SetFrameSeconds(1 / sweep.framesPerSecond);
    bool rotating = false;
    // Four seconds of sweeping, 240 frames at 60 a second or 60 at 15, lets the sum settle; only
    // the answer of the last frame is kept.
    const int frames = static_cast<int>(4 * sweep.framesPerSecond);
    for (int frame = 0; frame < frames; ++frame) {
      Push(static_cast<float>(frame / sweep.framesPerSecond) * sweep.degreesPerSecond);
      rotating = Frame();
    }
    EXPECT_EQ(rotating, sweep.rotating) << anchor.cumulativeAngleChange();
  }
}

TEST_F(PositionAnchorDetector, ReleaseClearsTheSumButKeepsTheLastAngle) {
  Push(120);
  // The sum stays empty until the third sample, so fewer frames would leave nothing to clear.
  for (int i = 0; i < 3; ++i) Frame();
  ASSERT_GT(anchor.cumulativeAngleChange(), 0);
  Push(120, 0.0999f);
  EXPECT_FALSE(Frame());
  // The release sets the sum to exactly 0 in one frame instead of letting it decay.
  EXPECT_EQ(anchor.cumulativeAngleChange(), 0);
  // Pushed again the same way at length 0.1: three samples needed again, and no change from 120.
  Push(120, 0.1f);
  EXPECT_FALSE(Frame());
  EXPECT_FALSE(Frame());
  EXPECT_FALSE(Frame());
  // If the last angle had gone back to 0 as well, the new push would count as a 120-degree change
  // and leave 97.2 here.
  EXPECT_NEAR(anchor.cumulativeAngleChange(), 0, 1e-3f);
}

TEST(PositionAnchor, WithoutAJoystickTheStickNeverCountsAsCircled) {
  QuietLog log;
  TestEngine t;
  auto& anchor = t.scene().CreateObject("Anchor").AddComponent<PositionAnchor>();
  t.StepFrames(1);
  // Nothing hands the anchor a stick; it looks for one in the scene, and finding none leaves this
  // null.
  EXPECT_EQ(anchor.Joystick(), nullptr);
  EXPECT_FALSE(anchor.IsJoystickRotating(0));
}

// ---------------------------------------------------------------------------
// Start-up messages.

TEST_F(PositionAnchorTest, EmptyListWarnsAndLeavesTheAnchorIdle) {
  Start();
  // Comparing the whole list also rules out a second warning.
  EXPECT_EQ(log.Messages(LogLevel::Warning),
            std::vector<std::string>{"[PositionAnchor] Anchor: rigidbodiesToAnchor is null or empty"});
  EXPECT_TRUE(log.Messages(LogLevel::Info).empty());
  EXPECT_FALSE(anchor.initialized());
}

TEST_F(PositionAnchorTest, OnlyEmptyEntriesWarnAndNeverMoveAnything) {
  AddEmptyEntry();
  AddEmptyEntry();
  // With this blend and the stick pushed right, an anchor that was running would turn to 90 in its
  // first frame, so the 0 below shows that the update does nothing.
  anchor.rotationLerpSpeed = 60;
  stick->SetValues(1, 0);
  Start();
  t.StepFrames(2);
  EXPECT_EQ(log.Messages(LogLevel::Warning),
            std::vector<std::string>{"[PositionAnchor] Anchor: No valid Rigidbodies found in array"});
  EXPECT_FALSE(anchor.initialized());
  EXPECT_EQ(anchor.currentRotationAngle(), 0);
}

TEST_F(PositionAnchorTest, InitialisationCountsTheBodiesAndNamesTheJoystick) {
  AddBody({0, 0, 1});
  AddEmptyEntry();
  AddBody({0, 0, -1});
  Start();
  EXPECT_TRUE(log.Messages(LogLevel::Warning).empty());
  // Three entries but two bodies: the empty one is left out of the count and causes no warning as
  // long as another is valid.
  EXPECT_EQ(log.Messages(LogLevel::Info),
            std::vector<std::string>{"[PositionAnchor] Anchor: Initialized with 2 Rigidbodies, Joystick: Found"});
  EXPECT_TRUE(anchor.initialized());
  EXPECT_EQ(anchor.Joystick(), stick);
}

// Built without the fixture, because the fixture puts a joystick in the scene.
TEST(PositionAnchor, MissingJoystickWarnsAndStillInitialises) {
  QuietLog log;
  TestEngine t;
  auto& anchor = t.scene().CreateObject("Rider").AddComponent<PositionAnchor>();
  auto& body = t.scene().CreateObject("Body").AddComponent<RigidBody>();
  anchor.rigidbodiesToAnchor.push_back({&body, false});
  t.StepFrames(1);
  EXPECT_EQ(log.Messages(LogLevel::Warning),
            std::vector<std::string>{"[PositionAnchor] Rider: Joystick not found. Joystick rotation will be disabled."});
  EXPECT_EQ(log.Messages(LogLevel::Info),
            std::vector<std::string>{"[PositionAnchor] Rider: Initialized with 1 Rigidbodies, Joystick: Not Found"});
  // Only turning with the stick is lost; the bodies are still held.
  EXPECT_TRUE(anchor.initialized());
}

// ---------------------------------------------------------------------------

TEST_F(PositionAnchorTest, DebugDrawingShowsTheSlotsRangesAndStrays) {
  anchor.repositionDistance = 2;
  RigidBody& near = AddBody({0, 0, 1});
  RigidBody& far = AddBody({1, 0, 0});
  engine::DebugDraw before;
  anchor.DrawDebug(before, false);
  ASSERT_EQ(before.spheres().size(), 1u);  // not yet initialised: the anchor only
  Start();
  // No frame is stepped after this, so the body is still away from its slot when the drawing is
  // made.
  far.SetPosition({5, 0, 0});

  engine::DebugDraw draw;
  anchor.DrawDebug(draw, false);
  // Anchor, then per body: slot, range, and the magenta marker for the stray one.
  ASSERT_EQ(draw.spheres().size(), 1u + 2 + 2 + 1);
  EXPECT_EQ(draw.spheres()[0].radius, 0.2f);
  EXPECT_EQ(draw.spheres()[0].color, (engine::Color{1, 0.92156863f, 0.015686275f, 1}));
  // This body has not moved since Start, so its position is also its slot.
  EXPECT_EQ(draw.spheres()[1].center, near.position());
  EXPECT_EQ(draw.spheres()[1].color, engine::Color::green());
  EXPECT_EQ(draw.spheres()[2].radius, 2);
  EXPECT_EQ(draw.spheres()[2].color, engine::Color::red());
  // Index 5 comes after the anchor at 0, the near body's slot and range at 1 and 2, and the far
  // body's at 3 and 4. At 4 from its slot with a distance of 2, the far body is the only stray.
  EXPECT_EQ(draw.spheres()[5].center, (Vector3{5, 0, 0}));
  EXPECT_EQ(draw.spheres()[5].radius, 0.15f);
  ASSERT_EQ(draw.lines().size(), 2u);
  // The line runs from the stray body to the slot it belongs in.
  EXPECT_EQ(draw.lines()[1].from, (Vector3{5, 0, 0}));
  EXPECT_EQ(draw.lines()[1].to, (Vector3{1, 0, 0}));

  engine::DebugDraw selected;
  anchor.DrawDebug(selected, true);
  EXPECT_EQ(selected.lines().size(), 4u);  // plus a white line from the anchor to each slot

  // The switch wins over being selected: nothing is drawn, not even the anchor's own sphere.
  anchor.enableDebugGizmos = false;
  engine::DebugDraw off;
  anchor.DrawDebug(off, true);
  EXPECT_TRUE(off.spheres().empty());
  EXPECT_TRUE(off.lines().empty());
}

}  // namespace

namespace {

TEST(PositionAnchorFile, LoadsItsBodiesAndSettingsFromAFileAndSavesThemBack) {
  QuietLog log;
  TestEngine t;
  const auto file = engine::Json::parse(R"({"type": "Prefab", "objects": [{"name": "Rider",
    "components": [{"type": "PositionAnchor", "repositionDistance": 1.5, "ignoreRepositionForIndices": [1],
      "rigidbodiesToAnchor": [{"AnchorRigidbody": "Rider/Horse#RigidBody"}, {"AnchorRigidbody": null},
                              {"AnchorRigidbody": "Rider/Man#RigidBody", "IsRepositionSkip": true}]}],
    "children": [{"name": "Horse", "position": [0, 0, 1], "components": [{"type": "RigidBody", "useGravity": false}]},
                 {"name": "Man", "position": [0, 1, 0], "components": [{"type": "RigidBody", "useGravity": false}]}]}]})");
  // The anchor's entries name children that come later in the same text, by object path and
  // component type, so this also covers references to objects not read yet.
  auto roots = engine::LoadObjects(t.scene(), file, nullptr, "rider test");
  ASSERT_EQ(roots.size(), 1u);
  t.StepFrames(1);
  // Only the start of the message is given, because this scene has no joystick and the full text
  // goes on to say so.
  EXPECT_TRUE(log.Contains(LogLevel::Info, "[PositionAnchor] Rider: Initialized with 2 Rigidbodies"));

  auto* anchor = roots[0]->GetComponent<PositionAnchor>();
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(anchor->repositionDistance, 1.5f);
  EXPECT_EQ(anchor->ignoreRepositionForIndices, std::vector<int>{1});
  const engine::Json saved = engine::SaveObjects(roots, "Prefab");
  const engine::Json& entries = saved["objects"][0]["components"][0]["rigidbodiesToAnchor"];
  // The empty entry is saved as well. Dropping it would shift the later bodies, and the indices in
  // ignoreRepositionForIndices would then point at different ones.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0]["AnchorRigidbody"], "Rider/Horse#RigidBody");
  EXPECT_TRUE(entries[1]["AnchorRigidbody"].is_null());
  EXPECT_EQ(entries[2]["AnchorRigidbody"], "Rider/Man#RigidBody");
}

}  // namespace
