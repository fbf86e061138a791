/*
 * Loads the levels in the resource folder as prefabs and checks their template scenes without
 * playing them. One test compares the bone indices a model uses with the bones its skin holds; the
 * other compares the drawn boxes under a prop with the prop's box collider. Both walk the
 * component list of a template scene, pick components by dynamic_cast and report failures with the
 * level path.
 */
#include "engine/scene/Prefab.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

/// Every model the levels put on a skin names only bones the skin has, so no part is silently lost.
TEST(LevelLooks, EveryModelPartOfEveryLevelSkinLandsOnABoneTheSkinHas) {
  testing_support::TestEngine t;
  int skins = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(NEWGAME_RESOURCE_DIR) / "Levels")) {
    const std::string path = "Levels/" + entry.path().stem().string();
    auto level = t.engine().resources().Load<engine::Prefab>(path);
    ASSERT_NE(level, nullptr) << path;
    for (engine::Component* c : level->templateScene().components()) {
      auto* skin = dynamic_cast<engine::SkinnedMeshRenderer*>(c);
      if (!skin || !skin->model) continue;
      ++skins;
      // The count is turned into a signed int because the part indices are compared with it. With
      // 5 bones, index 4 passes and index 5 fails.
      const auto bones = static_cast<int>(skin->bones.size());
      for (const auto& bone : skin->bones) EXPECT_TRUE(bone) << path << " " << skin->object().HierarchyPath();
      for (const engine::SkinPart& part : skin->model->parts) {
        EXPECT_LT(part.bone, bones) << path << " " << skin->model->path();
        EXPECT_LT(part.reach, bones) << path << " " << skin->model->path();
      }
      // A negative headingFrom skips the check; otherwise testing the larger of the two indices
      // covers both.
      if (skin->headingFrom >= 0) {
        EXPECT_LT(std::max(skin->headingFrom, skin->headingTo), bones) << path;
      }
    }
  }
  // Without this the test would also pass when no level held a skin with a model.
  EXPECT_GT(skins, 0);
}

/// A prop is drawn where it stops a rider: its visible parts (a fence's posts and rails) lie inside
/// its collider and bring no collider of their own.
TEST(LevelLooks, EveryPropIsDrawnInsideTheBoxThatStopsRidersAndNowhereElse) {
  testing_support::TestEngine t;
  int parts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(NEWGAME_RESOURCE_DIR) / "Levels")) {
    const std::string path = "Levels/" + entry.path().stem().string();
    auto level = t.engine().resources().Load<engine::Prefab>(path);
    ASSERT_NE(level, nullptr) << path;
    for (engine::Component* c : level->templateScene().components()) {
      auto* box = dynamic_cast<engine::BoxCollider*>(c);
      // rfind with position 0 matches only at the start of the name, so this skips names that
      // begin with "Ground".
      if (!box || box->object().name().rfind("Ground", 0) == 0) continue;
      engine::Transform& prop = box->transform();
      if (!prop.parent() || prop.parent()->object().name() != "Props") continue;
      const engine::Vector3 half = box->size * 0.5f;
      for (engine::Transform* child : prop.children()) {
        EXPECT_EQ(child->object().GetComponent<engine::Collider>(), nullptr) << path << " " << child->object().HierarchyPath();
        auto* drawn = child->object().GetComponent<engine::MeshRenderer>();
        if (!drawn) continue;
        ++parts;
        // Position and half extent are taken in the prop's own space, so where the prop stands in
        // the level does not matter.
        const engine::Vector3 at = child->localPosition() + drawn->center, reach = drawn->size * 0.5f;
        for (int k = 0; k < 3; ++k) {
          const float a = k == 0 ? at.x : k == 1 ? at.y : at.z;
          const float r = k == 0 ? reach.x : k == 1 ? reach.y : reach.z;
          const float h = k == 0 ? half.x : k == 1 ? half.y : half.z;
          // The far edge on either side must stay within the half size: a rail at -0.4 with reach
          // 0.1 gives 0.5, which fits a half size of 0.5. The 1e-4 absorbs float rounding.
          EXPECT_LE(std::abs(a) + r, h + 1e-4f) << path << " " << child->object().HierarchyPath() << " axis " << k;
        }
      }
    }
  }
  EXPECT_GT(parts, 0);
}

}  // namespace
