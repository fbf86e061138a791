/*
 * Checks how a target group keeps its member list and reduces it to one weighted sphere, including
 * after a member's object is destroyed. A last test covers a renderer's colour, which is read from
 * its current material.
 */
#include "engine/camera/TargetGroup.h"
#include "engine/render/Renderer.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using engine::Vector3;
using testing_support::TestEngine;

namespace {

TEST(TargetGroup, MembersAreAddedOnceRemovedByTransformAndFramedByAWeightedSphere) {
  TestEngine t;
  auto& group = t.scene().CreateObject("group").AddComponent<engine::TargetGroup>();
  auto& a = t.scene().CreateObject("a").transform();
  auto& b = t.scene().CreateObject("b").transform();
  a.SetPosition({0, 0, 0});
  b.SetPosition({4, 0, 0});
  group.AddMember(&a, 1, 1);
  // The repeated call must not add a second entry, which would also double the weight of a and
  // pull the centre towards it.
  group.AddMember(&a, 1, 1);
  group.AddMember(&b, 3, 0.5f);
  ASSERT_EQ(group.members.size(), 2u);

  Vector3 center;
  float radius = 0;
  ASSERT_TRUE(group.BoundingSphere(center, radius));
  EXPECT_NEAR(center.x, 3, 1e-5);    // (0·1 + 4·3) / 4
  // b reaches only 1 + 0.5 = 1.5 from the centre, so a decides the radius.
  EXPECT_NEAR(radius, 3 + 1, 1e-5);  // a is 3 away, with its own radius of 1

  group.RemoveMember(&a);
  EXPECT_EQ(group.FindMember(&a), -1);
  EXPECT_EQ(group.FindMember(&b), 0);
  group.RemoveMember(&a);  // nothing left to remove
  EXPECT_EQ(group.members.size(), 1u);
}

TEST(TargetGroup, AMemberWhoseTransformWasDestroyedIsLeftOutOfTheFraming) {
  TestEngine t;
  auto& group = t.scene().CreateObject("group").AddComponent<engine::TargetGroup>();
  auto& gone = t.scene().CreateObject("gone");
  group.AddMember(&gone.transform(), 1, 1);
  t.scene().Destroy(gone);
  t.StepFrames(1);
  // The entry stays in the list with a target that tests false, so IsEmpty has to look at the
  // targets and not at the size.
  ASSERT_EQ(group.members.size(), 1u);
  EXPECT_FALSE(group.members[0].target);
  EXPECT_TRUE(group.IsEmpty());
  Vector3 center;
  float radius;
  EXPECT_FALSE(group.BoundingSphere(center, radius));
}

TEST(Renderer, TheMaterialCanBeSwappedAndGivesTheColour) {
  TestEngine t;
  auto& renderer = t.scene().CreateObject("skin").AddComponent<engine::SkinnedMeshRenderer>();
  // Before a material is set the colour is white.
  EXPECT_EQ(renderer.color(), engine::Color::white());
  auto dead = std::make_shared<engine::Material>();
  dead->color = {0.3f, 0.3f, 0.3f, 1};
  renderer.SetMaterial(dead);
  EXPECT_EQ(renderer.material(), dead);
  EXPECT_EQ(renderer.color(), dead->color);
}

}  // namespace
