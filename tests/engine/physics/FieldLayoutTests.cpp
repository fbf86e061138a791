/*
 * Takes byte snapshots of an object's saved fields with ReadFieldBytes, changes the object, and
 * asks SameFieldBytes whether the difference is noticed. Fields are reached through each type's
 * own Fields method, which hands a visitor the name and a reference of one field after another;
 * FlipNthField is such a visitor. Padding and a field left out on purpose must not count, while a
 * reference counts by what it points at. The last test checks the visible result in a running
 * scene, where a resting ball that grows must settle at its new height.
 */
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/FieldLayout.h"
#include "tests/engine/physics/PhysicsFixture.h"

#include <string>

using namespace engine;
using namespace engine::physics_detail;
using namespace physics_tests;

namespace {

// Flips the lowest bit of the n-th plain field a type saves, nested records included; flipping it
// again puts the field back.
struct FlipNthField {
  // Good for one pass only: seen keeps counting, so flipping back takes a new visitor with the
  // same n.
  explicit FlipNthField(int nth) : n(nth) {}
  int n;
  int seen = 0;
  const void* flipped = nullptr;
  std::string name;
  template <class T>
  void operator()(const char* fieldName, T& field) {
    if constexpr (requires { field.get(); field.object(); }) {
      return;  // references: by their target, below
    } else if constexpr (requires(FlipNthField& v) { field.Fields(v); }) {
      // Passing this same visitor on keeps one running count across nested records, so n numbers
      // the plain fields of the whole tree.
      field.Fields(*this);
    } else if (seen++ == n) {
      reinterpret_cast<unsigned char*>(&field)[0] ^= 1;
      // Stays null when n is past the last plain field, which is how the caller's loop knows to
      // end.
      flipped = &field;
      name = fieldName;
    }
  }
};

// A bool, then padding, then fields that touch.
struct Padded {
  // With a 1-byte bool and a float aligned to 4, bytes 1 to 3 are padding.
  bool on = true;
  float value = 2;
  Quaternion turn;
  template <class V>
  void Fields(V& v) {
    v("on", on);
    v("value", value);
    v("turn", turn);
  }
};

using FieldLayoutTest = PhysicsTest;

TEST_F(FieldLayoutTest, EverySavedFieldOfAJointChangedAloneIsSeenButTheDriveTargetLeftOutIsNot) {
  auto& joint = Object("Arm", {}).AddComponent<ConfigurableJoint>();
  // The field to leave out is given as a template argument, so the read and each comparison must
  // name the same one.
  constexpr auto kTarget = &ConfigurableJoint::targetRotation;
  FieldBytes stored;
  ReadFieldBytes<ConfigurableJoint, kTarget>(joint, stored);
  int fields = 0;
  for (int n = 0;; ++n) {
    FlipNthField flip{n};
    joint.Fields(flip);
    if (!flip.flipped) break;
    ++fields;
    SCOPED_TRACE(flip.name);
    // Identified by address, not by name: this is the one field whose change must go unnoticed.
    const bool target = flip.flipped == &joint.targetRotation;
    const bool same = SameFieldBytes<ConfigurableJoint, kTarget>(joint, stored);
    EXPECT_EQ(same, target);
    FlipNthField back{n};
    joint.Fields(back);
    // Confirms the field is restored, so the next round again differs in a single field. The extra
    // parentheses keep the macro from splitting its argument at the template's comma.
    EXPECT_TRUE((SameFieldBytes<ConfigurableJoint, kTarget>(joint, stored)));
  }
  EXPECT_GT(fields, 40);  // the joint's base, its limits and drives: nested records were visited
}

TEST_F(FieldLayoutTest, PaddingBetweenFieldsIsNeitherStoredNorCompared) {
  Padded padded;
  FieldBytes stored;
  ReadFieldBytes(padded, stored);
  EXPECT_EQ(stored.size, sizeof(bool) + sizeof(float) + sizeof(Quaternion));
  auto* bytes = reinterpret_cast<unsigned char*>(&padded);
  for (size_t i = sizeof(bool); i < offsetof(Padded, value); ++i) bytes[i] ^= 0xff;
  EXPECT_TRUE(SameFieldBytes(padded, stored));
  // Shows that the match above was not blind: a change in the last field is still seen.
  padded.turn.w = -1;
  EXPECT_FALSE(SameFieldBytes(padded, stored));
}

TEST_F(FieldLayoutTest, AReferenceCountsByItsTarget) {
  RigidBody& first = Body("First", {});
  RigidBody& second = Body("Second", {});
  auto& joint = Object("Arm", {}).AddComponent<ConfigurableJoint>();
  joint.connectedBody = &first;
  FieldBytes stored;
  ReadFieldBytes(joint, stored);
  joint.connectedBody = &first;  // a fresh handle to the same body
  EXPECT_TRUE(SameFieldBytes(joint, stored));
  joint.connectedBody = &second;
  EXPECT_FALSE(SameFieldBytes(joint, stored));
  joint.connectedBody = &first;
  EXPECT_TRUE(SameFieldBytes(joint, stored));
  // The joint's own field is not written here; losing the target alone must count as a change.
  scene().DestroyNow(first.object());
  EXPECT_FALSE(SameFieldBytes(joint, stored));  // the target is gone
}

TEST_F(FieldLayoutTest, AStoredSnapshotOfAnotherSizeOrOneThatOverflowedNeverMatches) {
  Padded padded;
  FieldBytes stored;
  ReadFieldBytes(padded, stored);
  FieldBytes longer = stored;
  longer.Append(1.0f);
  EXPECT_FALSE(SameFieldBytes(padded, longer));
  EXPECT_TRUE(SameFieldBytes(padded, longer, sizeof(float)));  // the caller's own bytes follow
  FieldBytes overflowed = stored;
  // Size and bytes still agree with the object, so only the flag can make this comparison fail.
  overflowed.overflow = true;
  EXPECT_FALSE(SameFieldBytes(padded, overflowed));
}

TEST_F(FieldLayoutTest, ABallWhoseRadiusOrScaleChangesWhileItRestsSettlesAtItsNewSize) {
  // A ball of radius 0.5 rests on a floor whose top is at y = 0; growing it to 1 lifts its centre to 1.
  struct Case {
    const char* what;
    void (*grow)(SphereCollider&);
  };
  const Case cases[] = {
      {"radius", [](SphereCollider& ball) { ball.radius = 1; }},
      {"scale", [](SphereCollider& ball) { ball.transform().SetLocalScale({2, 2, 2}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TestEngine engine{kStep};
    SceneObject& floor = engine.scene().CreateObject("Floor");
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size = {20, 1, 20};
    SceneObject& o = engine.scene().CreateObject("Ball");
    o.transform().SetPosition({0, 0.5f, 0});
    auto& body = o.AddComponent<RigidBody>();
    auto& ball = o.AddComponent<SphereCollider>();
    ball.radius = 0.5f;
    engine.StepFrames(30);
    EXPECT_NEAR(body.position().y, 0.5f, 0.02f);
    // Either way the world radius becomes 1, as 0.5 · 2 does for the scale, which leaves the ball
    // half a metre deep in the floor. The 120 steps give it time to be pushed out and settle.
    c.grow(ball);
    engine.StepFrames(120);
    EXPECT_NEAR(body.position().y, 1.0f, 0.03f);
  }
}

}  // namespace
