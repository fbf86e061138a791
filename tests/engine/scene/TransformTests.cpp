#include "engine/scene/Transform.h"

#include "engine/scene/SceneObject.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using engine::Quaternion;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;
using testing_support::QuietLog;
using testing_support::TestEngine;

namespace {

// The world pose walked up the parent chain afresh: what a cached pose must always equal.
Vector3 WalkedPosition(const Transform& t) {
  if (!t.parent()) return t.localPosition();
  const Transform& p = *t.parent();
  Vector3 scale = p.localScale();
  for (const Transform* up = p.parent(); up; up = up->parent()) scale = Vector3::Scale(up->localScale(), scale);
  Quaternion rotation = p.localRotation();
  for (const Transform* up = p.parent(); up; up = up->parent()) rotation = up->localRotation() * rotation;
  return WalkedPosition(p) + rotation * Vector3::Scale(scale, t.localPosition());
}

void ExpectNear(Vector3 a, Vector3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f);
  EXPECT_NEAR(a.y, b.y, 1e-5f);
  EXPECT_NEAR(a.z, b.z, 1e-5f);
}

// A chain root > middle > leaf, each one unit along its parent's x, plus a sibling of the middle.
struct Chain {
  TestEngine t;
  SceneObject& root = t.scene().CreateObject("root");
  SceneObject& middle = t.scene().CreateObject("middle", &root.transform());
  SceneObject& leaf = t.scene().CreateObject("leaf", &middle.transform());
  SceneObject& other = t.scene().CreateObject("other", &root.transform());

  Chain() {
    middle.transform().SetLocalPosition({1, 0, 0});
    leaf.transform().SetLocalPosition({1, 0, 0});
    other.transform().SetLocalPosition({0, 0, 1});
  }
};

class TransformTest : public ::testing::Test, protected Chain {};

// A pose read once and cached must follow every change above it, whichever way the change is made.
TEST_F(TransformTest, ACachedWorldPoseFollowsEveryChangeAboveIt) {
  struct Case {
    const char* what;
    void (*change)(Chain&);
  };
  const Case cases[] = {
      {"root moves", [](Chain& f) { f.root.transform().SetLocalPosition({3, 4, 5}); }},
      {"root turns", [](Chain& f) { f.root.transform().SetLocalRotation(Quaternion::AngleAxis(90, Vector3::up())); }},
      {"root scales", [](Chain& f) { f.root.transform().SetLocalScale({2, 3, 4}); }},
      {"middle moves in world space", [](Chain& f) { f.middle.transform().SetPosition({-7, 0, 2}); }},
      {"middle re-parented keeping locals",
       [](Chain& f) { f.middle.transform().SetParent(&f.other.transform(), false); }},
      {"middle becomes a root keeping locals", [](Chain& f) { f.middle.transform().SetParent(nullptr, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Chain fixture;
    (void)fixture.leaf.transform().position();  // fill the caches on the whole chain
    c.change(fixture);
    // Reading twice in a row also checks that the second read is served from a correct cache.
    ExpectNear(fixture.leaf.transform().position(), WalkedPosition(fixture.leaf.transform()));
    ExpectNear(fixture.leaf.transform().position(), WalkedPosition(fixture.leaf.transform()));
  }
}

TEST_F(TransformTest, RepeatedChangesWhileStaleStillReachTheDeepestChild) {
  (void)leaf.transform().position();
  root.transform().SetLocalPosition({1, 0, 0});
  // The chain is stale now; a second change must not stop short of the leaf.
  root.transform().SetLocalPosition({10, 0, 0});
  middle.transform().SetLocalPosition({0, 1, 0});
  ExpectNear(leaf.transform().position(), {11, 1, 0});
  ExpectNear(middle.transform().position(), {10, 1, 0});
}

TEST_F(TransformTest, ThePoseVersionChangesWithAMoveAboveAndNotWithAMoveBesideOrBelow) {
  (void)leaf.transform().position();
  (void)other.transform().position();
  uint64_t leafVersion = leaf.transform().poseVersion();
  uint64_t middleVersion = middle.transform().poseVersion();

  other.transform().SetLocalPosition({0, 0, 2});  // a sibling of the leaf's parent
  EXPECT_EQ(middle.transform().poseVersion(), middleVersion);
  EXPECT_EQ(leaf.transform().poseVersion(), leafVersion);

  leaf.transform().SetLocalPosition({2, 0, 0});  // below the middle
  EXPECT_EQ(middle.transform().poseVersion(), middleVersion);
  EXPECT_NE(leaf.transform().poseVersion(), leafVersion);

  (void)leaf.transform().position();
  leafVersion = leaf.transform().poseVersion();
  root.transform().SetLocalRotation(Quaternion::AngleAxis(10, Vector3::up()));
  EXPECT_NE(middle.transform().poseVersion(), middleVersion);
  EXPECT_NE(leaf.transform().poseVersion(), leafVersion);
}

TEST_F(TransformTest, ACopyAndAReplacedTransformHaveFreshWorldPoses) {
  root.transform().SetLocalPosition({5, 0, 0});
  ExpectNear(leaf.transform().position(), {7, 0, 0});
  SceneObject& copy = t.scene().Instantiate(middle, &other.transform());
  Transform* copiedLeaf = copy.transform().Find("leaf");
  ASSERT_NE(copiedLeaf, nullptr);
  ExpectNear(copiedLeaf->position(), {7, 0, 1});

  // Destroying the copy's parent chain link detaches it: its pose is its local pose again.
  t.scene().DestroyNow(other);
  ExpectNear(middle.transform().position(), {6, 0, 0});
}

TEST_F(TransformTest, NonFiniteValuesAreRefusedAtEverySetterWithOneWarningNamingTheObject) {
  QuietLog log;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  Transform& m = middle.transform();
  m.SetLocalPosition({nan, 0, 0});
  m.SetPosition({0, inf, 0});
  m.SetLocalRotation({0, 0, 0, nan});
  m.SetRotation({nan, 0, 0, 1});
  m.SetLocalScale({1, -inf, 1});
  m.SetPositionAndRotation({nan, nan, nan}, Quaternion::identity());
  m.Translate({inf, 0, 0});
  ExpectNear(m.localPosition(), {1, 0, 0});
  ExpectNear(m.localScale(), {1, 1, 1});
  EXPECT_EQ(m.localRotation(), Quaternion::identity());
  ExpectNear(leaf.transform().position(), {2, 0, 0});
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "root/middle"));
}

}  // namespace
