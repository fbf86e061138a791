#include "engine/scene/Prefab.h"
#include "engine/render/Renderer.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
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
      const auto bones = static_cast<int>(skin->bones.size());
      for (const auto& bone : skin->bones) EXPECT_TRUE(bone) << path << " " << skin->object().HierarchyPath();
      for (const engine::SkinPart& part : skin->model->parts) {
        EXPECT_LT(part.bone, bones) << path << " " << skin->model->path();
        EXPECT_LT(part.reach, bones) << path << " " << skin->model->path();
      }
      if (skin->headingFrom >= 0) {
        EXPECT_LT(std::max(skin->headingFrom, skin->headingTo), bones) << path;
      }
    }
  }
  EXPECT_GT(skins, 0);
}

}  // namespace
