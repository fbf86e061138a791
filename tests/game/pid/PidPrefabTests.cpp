/*
 * Checks that the links made by the pairing command survive being saved with a prefab. A rider
 * written as JSON is loaded into one scene, paired there and saved over the same file; a second
 * scene then loads that file, and the lists and links are read from it.
 */
#include "game/pid/PidManager.h"

#include "engine/core/FileIO.h"
#include "engine/data/AuthoringCommands.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/Scene.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using NewGame::PidControlTarget;
using NewGame::PidControlTargetType;
using NewGame::PidGoal;
using NewGame::PidManager;
using testing_support::QuietLog;
using testing_support::TempDir;

namespace {

// A rider whose goals and parts are listed nowhere yet: types 0 (Head) and 14 (HipCenter).
constexpr const char* kRider = R"({"type": "Prefab", "objects": [{"name": "Rider",
  "components": [{"type": "PidManager", "goalsRoot": "Rider/Goals", "pidControlTargetRoot": "Rider/Parts"}],
  "children": [
    {"name": "Goals", "children": [
      {"name": "HeadGoal", "components": [{"type": "RigidBody"}, {"type": "PidGoal", "controlTargetType": 0}]},
      {"name": "HipGoal", "components": [{"type": "RigidBody"}, {"type": "PidGoal", "controlTargetType": 14}]}]},
    {"name": "Parts", "children": [
      {"name": "Hip", "components": [{"type": "RigidBody"}, {"type": "PidControlTarget", "controlTargetType": 14}]},
      {"name": "Head", "components": [{"type": "RigidBody"}, {"type": "PidControlTarget", "controlTargetType": 0}]}]}]}]})";

TEST(PidManagerPrefab, FindGoalsAndTargetsRunOnAPrefabIsSavedWithIt) {
  QuietLog log;
  TempDir dir;
  const auto file = dir.path() / "Rider.json";
  engine::WriteFileAtomic(file, kRider);
  {
    // This scene is gone before the file is read again, so what the second scene holds can only
    // have come from the file.
    engine::Scene authoring(nullptr, "authoring", false);
    ASSERT_TRUE(engine::LoadObjectsFromFile(authoring, file, nullptr));
    ASSERT_TRUE(engine::AuthoringCommands::Run("Find Goals and Targets", *authoring.Find("Rider")));
    engine::SaveObjectsToFile(authoring, file, "Prefab");
  }

  engine::Scene reloaded(nullptr, "reloaded", false);
  ASSERT_TRUE(engine::LoadObjectsFromFile(reloaded, file, nullptr));
  auto* manager = reloaded.Find("Rider")->GetComponent<PidManager>();
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager->Goals().size(), 2u);
  // The goals are stored head first and the parts hip first, so links restored by position in the
  // list would come out crossed.
  EXPECT_EQ(manager->Goals()[0]->object().name(), "HeadGoal");
  EXPECT_EQ(manager->Goals()[1]->object().name(), "HipGoal");
  ASSERT_EQ(manager->ControlTargets().size(), 2u);
  auto* hip = reloaded.Find("Rider/Parts/Hip")->GetComponent<PidControlTarget>();
  auto* head = reloaded.Find("Rider/Parts/Head")->GetComponent<PidControlTarget>();
  EXPECT_EQ(hip->goal->object().name(), "HipGoal");
  EXPECT_EQ(head->goal->object().name(), "HeadGoal");
  EXPECT_EQ(head->Type(), PidControlTargetType::Head);
  // The log has been open since the start, so a warning from either load, the command or the save
  // fails the test.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);
}

}  // namespace
