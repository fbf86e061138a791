/*
 * Runs the file-backed parts of the engine against real text: prefabs loaded into a scene and
 * dumped again, the resource cache, the preferences store and atomic file writes. Prefab tests put
 * their files under a TempDir and pass its path as the resource root, while preference tests use
 * Restart to make the engine read its data folder again. Where damaged input is expected, a
 * QuietLog is set up first, so that both the fallback value and the warning can be checked.
 */
#include "engine/core/FileIO.h"
#include "engine/core/ObjectLayers.h"
#include "engine/data/Json.h"
#include "engine/scene/Prefab.h"
#include "engine/data/Resources.h"
#include "engine/scene/SceneFile.h"
#include "tests/engine/scene/Recorder.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using engine::LogLevel;
using scene_tests::Recorder;
using testing_support::QuietLog;
using testing_support::TempDir;
using testing_support::TestEngine;

namespace {

// A fresh temporary folder has no "Prefabs" folder yet, so the parents are made first. Making them
// again for a second file in the same folder does nothing.
void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  engine::WriteFileAtomic(file, text);
}

// Written the way the saver lays files out, so loading and saving must give it back unchanged.
const char* kInnerPrefab = R"({
  "type": "Prefab",
  "objects": [
    {
      "name": "Inner",
      "layer": "Default",
      "active": true,
      "position": [0.0, 0.0, 0.0],
      "rotation": [0.0, 0.0, 0.0, 1.0],
      "scale": [1.0, 1.0, 1.0],
      "components": [
        {
          "type": "Recorder",
          "enabled": true,
          "label": "inner",
          "other": null,
          "target": "Inner/Hand"
        }
      ],
      "children": [
        {
          "name": "Hand",
          "layer": "Default",
          "active": true,
          "position": [0.0, 1.0, 0.0],
          "rotation": [0.0, 0.0, 0.0, 1.0],
          "scale": [1.0, 1.0, 1.0],
          "components": [],
          "children": []
        }
      ]
    }
  ]
}
)";

// The nested entry names its source prefab and lists only its own placement and overrides; its
// components and Hand child come from Inner. References are written as a path from the root, with
// "#" and a component type when a component is meant. The final comparison is on exact text, so
// key order, indentation and float digits here all matter.
const char* kOuterPrefab = R"({
  "type": "Prefab",
  "objects": [
    {
      "name": "Outer",
      "layer": "RagdollPhysics",
      "active": true,
      "position": [1.5, 0.0, -2.25],
      "rotation": [0.0, 0.7071068, 0.0, 0.7071068],
      "scale": [1.0, 2.0, 1.0],
      "components": [
        {
          "type": "Recorder",
          "enabled": false,
          "label": "outer",
          "other": "Outer/Nested#Recorder",
          "target": "Outer/Nested/Hand"
        }
      ],
      "children": [
        {
          "prefab": "Prefabs/Inner",
          "name": "Nested",
          "layer": "Default",
          "active": false,
          "position": [0.0, 0.1, 0.0],
          "rotation": [0.0, 0.0, 0.0, 1.0],
          "scale": [1.0, 1.0, 1.0],
          "overrides": {
            "#Recorder": {
              "label": "overridden"
            }
          }
        }
      ]
    }
  ]
}
)";

TEST(DataFiles, APrefabWithANestedPrefabAndAnOverrideSavesBackToTheSameText) {
  TempDir root;
  // Outer names this file as "Prefabs/Inner", relative to the resource root and without its
  // extension, so it has to be on disk before Outer is loaded.
  WriteText(root.path() / "Prefabs/Inner.json", kInnerPrefab);
  WriteText(root.path() / "Prefabs/Outer.json", kOuterPrefab);
  engine::Resources resources(root.path(), nullptr);
  engine::Scene scene(nullptr, "authoring", false);
  ASSERT_TRUE(engine::LoadObjectsFromFile(scene, root.path() / "Prefabs/Outer.json", &resources));

  engine::SceneObject* outer = scene.Find("Outer");
  engine::SceneObject* nested = scene.Find("Outer/Nested");
  ASSERT_NE(outer, nullptr);
  ASSERT_NE(nested, nullptr);
  auto* outerRecorder = outer->GetComponent<Recorder>();
  auto* nestedRecorder = nested->GetComponent<Recorder>();
  ASSERT_NE(nestedRecorder, nullptr);
  EXPECT_EQ(nestedRecorder->label, "overridden");
  // This link points from a parent to a component in its nested child, so it can be resolved only
  // once the child has been built.
  EXPECT_EQ(outerRecorder->other.get(), nestedRecorder);
  EXPECT_EQ(outerRecorder->target.get(), scene.Find("Outer/Nested/Hand"));
  // Inner's text says "Inner/Hand", but the copy's root is called Nested, so the link must follow
  // the copy to "Outer/Nested/Hand".
  EXPECT_EQ(nestedRecorder->target.get(), scene.Find("Outer/Nested/Hand"));  // remapped inside the copy
  EXPECT_FALSE(outerRecorder->enabled());
  EXPECT_FALSE(nested->activeSelf());
  EXPECT_EQ(outer->layer(), engine::Layers::NameToLayer("RagdollPhysics"));

  // Only the label may come back under "overrides". The nested target now points at the copy's own
  // Hand, and that must not be saved as a difference from Inner.
  EXPECT_EQ(engine::DumpJson(engine::SaveObjects(scene.RootObjects(), "Prefab")), kOuterPrefab);
}

TEST(DataFiles, DamagedEntriesAreReportedAndTheRestStillLoads) {
  QuietLog log;
  TempDir root;
  engine::Resources resources(root.path(), nullptr);
  engine::Scene scene(nullptr, "authoring", false);
  // Holds seven separate faults in one tree, each matched by one of the texts looked for below, so
  // a loader that gave up at the first would miss the others.
  auto file = engine::Json::parse(R"({"type": "Prefab", "objects": [
    {"name": "A", "layer": "NoSuchLayer", "position": [1, "x", 0],
     "components": [{"type": "NoSuchComponent"}, {"type": "Recorder", "label": 5, "other": "A/Missing#Recorder"},
                    {"type": "Transform"}],
     "children": [{"prefab": "Prefabs/Missing", "name": "Gone"}]}]})");
  // The last argument is only the name used in warnings here; no such file is written.
  auto roots = engine::LoadObjects(scene, file, &resources, "Prefabs/Broken.json");
  ASSERT_EQ(roots.size(), 1u);
  auto* recorder = roots[0]->GetComponent<Recorder>();
  ASSERT_NE(recorder, nullptr);
  EXPECT_EQ(recorder->label, "r");  // the default stays
  EXPECT_FALSE(recorder->other);
  // An entry whose prefab can't be found still leaves an object with its name in the tree.
  EXPECT_NE(scene.Find("A/Gone"), nullptr);
  // An unknown layer name falls back to layer 0.
  EXPECT_EQ(roots[0]->layer(), 0);
  for (const char* text : {"NoSuchLayer", "NoSuchComponent", "\"label\"", "A/Missing#Recorder", "Prefabs/Missing",
                           "\"position\"", "second transform"})
    EXPECT_TRUE(log.Contains(LogLevel::Warning, text)) << text;
  // Goes through all the warnings, not just the expected ones, so one that fails to name its file
  // is caught too.
  for (auto& line : log.Messages(LogLevel::Warning)) EXPECT_NE(line.find("Broken.json"), std::string::npos) << line;
}

TEST(Resources, RefusesPathsThatLeaveTheResourceFolder) {
  QuietLog log;
  TestEngine t;
  // "Settings/../../x" goes down one folder and up two, so it ends outside the root though it
  // starts inside. "a//b" and the backslash form are refused for their spelling.
  for (const char* path : {"../x", "/etc/passwd", "a\\b", "Settings/../../x", "", "a//b"}) {
    // Clearing on each pass makes the count below belong to a single path.
    log.Clear();
    EXPECT_EQ(t.engine().resources().LoadAsset(path), nullptr) << path;
    EXPECT_EQ(log.Count(LogLevel::Warning), 1) << path;
  }
}

TEST(Resources, LoadsAPrefabOnceAndUnloadsItWhenNothingHoldsIt) {
  TempDir root;
  WriteText(root.path() / "Prefabs/Inner.json", kInnerPrefab);
  TestEngine t(1.0 / 60, root.path());
  auto& resources = t.engine().resources();
  auto first = resources.Load<engine::Prefab>("Prefabs/Inner");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->root()->name(), "Inner");
  // Equal pointers show that the second load came from the cache. The temporary it returns is gone
  // by the end of the line, so "first" is the only holder left in this test.
  EXPECT_EQ(resources.Load<engine::Prefab>("Prefabs/Inner"), first);
  EXPECT_EQ(resources.LoadAsset("Prefabs/Nothing"), nullptr);
  resources.UnloadUnused();
  // The held prefab survives the unload, and the failed load of "Prefabs/Nothing" has left no
  // entry, so the count is 1.
  EXPECT_EQ(resources.cachedCount(), 1u);
  first.reset();
  resources.UnloadUnused();
  EXPECT_EQ(resources.cachedCount(), 0u);
}

TEST(Preferences, ValuesSurviveARestartOfTheProgram) {
  TestEngine t;
  auto& prefs = t.engine().preferences();
  prefs.SetString("name", "日本語");
  prefs.SetInt("count", 42);
  prefs.SetFloat("time", 1.5f);
  prefs.Save();
  // Set after Save, so it must be lost: a restart doesn't write pending values by itself.
  prefs.SetInt("unsaved", 1);
  t.Restart();
  auto& again = t.engine().preferences();
  EXPECT_EQ(again.GetString("name"), "日本語");
  EXPECT_EQ(again.GetInt("count"), 42);
  EXPECT_FLOAT_EQ(again.GetFloat("time"), 1.5f);
  EXPECT_FALSE(again.HasKey("unsaved"));
  EXPECT_EQ(again.GetInt("missing", 7), 7);
}

TEST(Preferences, DeletedKeysStayDeletedAfterASaveAndARestart) {
  TestEngine t;
  auto& prefs = t.engine().preferences();
  prefs.SetInt("kept", 1);
  prefs.SetInt("dropped", 2);
  prefs.DeleteKey("dropped");
  // Deleting a key that was never set is allowed and must not disturb the others.
  prefs.DeleteKey("never there");
  prefs.Save();
  t.Restart();
  EXPECT_EQ(t.engine().preferences().GetInt("kept"), 1);
  EXPECT_FALSE(t.engine().preferences().HasKey("dropped"));

  t.engine().preferences().DeleteAll();
  // DeleteAll changes only the values in memory until Save writes the emptied store.
  t.engine().preferences().Save();
  t.Restart();
  EXPECT_FALSE(t.engine().preferences().HasKey("kept"));
}

TEST(Preferences, AStoreMovedFromIsEmptyAndStillTakesValues) {
  engine::Preferences source;
  source.SetInt("count", 3);
  engine::Preferences target(std::move(source));
  EXPECT_EQ(target.GetInt("count"), 3);
  // The standard library promises only an unspecified state for its own moved-from objects; this
  // class promises an empty store that can go on being used.
  EXPECT_FALSE(source.HasKey("count"));
  source.SetInt("again", 4);
  source.DeleteKey("again");
  EXPECT_FALSE(source.HasKey("again"));
}

TEST(Preferences, ADamagedFileStartsEmptyWithAWarningAndIsKeptUntilTheNextSave) {
  QuietLog log;
  TestEngine t;
  auto file = t.dataDir() / "preferences.json";
  // Replaces the file while the engine is running. The check at the end relies on neither shutdown
  // nor loading writing the store back.
  WriteText(file, "{not json");
  t.Restart();
  EXPECT_FALSE(t.engine().preferences().HasKey("anything"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "preferences.json"));
  EXPECT_EQ(engine::ReadFileText(file).value(), "{not json");
}

TEST(FileIO, AWriteThatFailsBeforeItsRenameLeavesTheOldFileWhole) {
  TempDir dir;
  auto file = dir.path() / "progress";
  engine::WriteFileAtomic(file, std::string("old contents"));
  std::string replacement = "new contents";
  // The callback runs before the rename, so throwing from it stops the write while the old file is
  // still in place.
  EXPECT_THROW(engine::detail::WriteFileAtomic(file, replacement.data(), replacement.size(),
                                               [](const std::filesystem::path&) {
                                                 throw std::runtime_error("power cut");
                                               }),
               std::runtime_error);
  EXPECT_EQ(engine::ReadFileText(file).value(), "old contents");
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
  // A failed attempt must not block a later write to the same path.
  engine::WriteFileAtomic(file, replacement);
  EXPECT_EQ(engine::ReadFileText(file).value(), "new contents");
}

TEST(FileIO, AWriteIntoAnUnwritablePlaceFailsWithTheFileNamed) {
  try {
    // Linux doesn't let programs create entries in /proc, even as root, so this fails whatever
    // rights the tests run with.
    engine::WriteFileAtomic("/proc/newgame-cannot-write/file", std::string("x"));
    FAIL() << "the write should fail";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("/proc/newgame-cannot-write/file"), std::string::npos);
  }
}

}  // namespace
