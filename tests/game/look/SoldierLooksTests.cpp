#include "engine/render/Renderer.h"
#include "engine/scene/Prefab.h"
#include "engine/scene/SceneObject.h"
#include "game/combat/Enemy_Zako.h"
#include "game/combat/MeleeWeaponBase.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// A new player reads a soldier with a spear as armed: every soldier once showed one, the unarmed too.
TEST(SoldierLooks, ASoldierShowsAWeaponExactlyWhenItCarriesOneAndWhereItsBlowLands) {
  testing_support::TestEngine t;
  int armed = 0, unarmed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(NEWGAME_RESOURCE_DIR) / "Levels")) {
    const std::string path = "Levels/" + entry.path().stem().string();
    auto level = t.engine().resources().Load<engine::Prefab>(path);
    ASSERT_NE(level, nullptr) << path;
    for (engine::Component* c : level->templateScene().components()) {
      auto* soldier = dynamic_cast<NewGame::Enemy_Zako*>(c);
      if (!soldier) continue;
      const engine::SceneObject& o = soldier->object();
      const std::string name = path + " " + o.name();
      const auto weapons = o.GetComponentsInChildren<NewGame::MeleeWeaponBase>(true);
      (weapons.empty() ? unarmed : armed) += 1;
      for (NewGame::MeleeWeaponBase* weapon : weapons) {
        auto* drawn = weapon->object().GetComponent<engine::SkinnedMeshRenderer>();
        ASSERT_TRUE(drawn && drawn->model) << name;
        EXPECT_EQ(drawn->rootBone.get(), &weapon->transform()) << name;
      }
      // Nothing else draws on the soldier: no bare engine mesh, and no part of the body's own model is
      // longer than a limb.
      for (auto* mesh : o.GetComponentsInChildren<engine::MeshRenderer>(true)) EXPECT_FALSE(mesh->enabled()) << name;
      for (auto* skin : o.GetComponentsInChildren<engine::SkinnedMeshRenderer>(true)) {
        if (skin->object().GetComponent<NewGame::MeleeWeaponBase>()) continue;
        ASSERT_TRUE(skin->model) << name;
        for (const engine::SkinPart& part : skin->model->parts)
          EXPECT_LT(std::max({part.size.x, part.size.y, part.size.z}), 0.6f) << name << " " << skin->model->path();
      }
    }
  }
  EXPECT_GT(armed, 0);
  EXPECT_GT(unarmed, 0);
}

}  // namespace
