// Files whose structure is wrong are refused whole, with one error line that names the file,
// the object and the field; nothing of them is built and nothing crashes.
#include "engine/core/FileIO.h"
#include "engine/data/Json.h"
#include "engine/scene/Prefab.h"
#include "engine/data/Resources.h"
#include "engine/scene/SceneFile.h"
#include "engine/data/TypeRegistry.h"
#include "tests/support/TestEngine.h"

#include <gtest/gtest.h>

using engine::LogLevel;
using testing_support::QuietLog;
using testing_support::TempDir;

namespace {

/// A component that names an asset, as hit effects name their prefab.
class EffectSpawner : public engine::Component {
  NG_OBJECT(EffectSpawner, engine::Component)
  template <class V>
  void Fields(V& v) {
    // Visits the inherited fields first, so that they are handled along with the one added here.
    Base::Fields(v);
    // "effect" is the key under which the files below name the prefab, and also the field name
    // expected in the error lines.
    v("effect", effect);
  }
  // Loading this component means loading the prefab it names, which gives a file a second way to
  // contain itself besides a nested "prefab" entry.
  std::shared_ptr<engine::Prefab> effect;
};
// Lets the files below create this component by "type": "EffectSpawner".
NG_REGISTER(EffectSpawner)

void WriteText(const std::filesystem::path& file, const std::string& text) {
  // Lets tests name files in folders such as Prefabs without creating those folders first.
  std::filesystem::create_directories(file.parent_path());
  engine::WriteFileAtomic(file, text);
}

// Returns the error line if there is exactly one. Otherwise it returns a text such as "(2 error
// lines)", which holds none of the expected parts, so ExpectNamed fails and shows the count.
std::string OneLine(const QuietLog& log) {
  auto errors = log.Messages(LogLevel::Error);
  return errors.size() == 1 ? errors[0] : "(" + std::to_string(errors.size()) + " error lines)";
}

// Looks for each part anywhere in the line, in no set order, so the wording between the parts is
// free to change.
void ExpectNamed(const std::string& line, const std::vector<std::string>& parts) {
  for (auto& part : parts) EXPECT_NE(line.find(part), std::string::npos) << "\"" << part << "\" in: " << line;
}

TEST(RefusedFiles, AWrongStructureRefusesTheFileWithOneLineNamingTheObjectAndTheField) {
  struct Case {
    const char* text;
    std::vector<std::string> named;
  };
  // Each text is valid JSON with one structural mistake, followed by the parts its error line must
  // hold. Objects are named by their path of names: the nameless child of B inside A is reported
  // under "A/B", and a nameless top object as "(root)". List entries carry their index, as in
  // "components[0].type", and a missing type is reported the same way as one that is not a string.
  const Case cases[] = {
      {R"({"objects": [{"name": 5}]})", {"(root)", "\"name\""}},
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "children": [{"name": ["C"]}]}]}]})",
       {"A/B", "\"name\""}},
      {R"({"objects": [{"name": "A", "components": [{"type": 7}]}]})", {"A", "\"components[0].type\""}},
      {R"({"objects": [{"name": "A", "components": [{"enabled": true}]}]})", {"A", "\"components[0].type\""}},
      {R"({"objects": [{"name": "A", "components": [3]}]})", {"A", "\"components[0]\""}},
      {R"({"objects": [{"name": "A", "components": {"type": "Recorder"}}]})", {"A", "\"components\""}},
      {R"({"objects": [{"name": "A", "children": [{"name": "B"}, 3]}]})", {"A", "\"children[1]\""}},
      {R"({"objects": [{"name": "A", "children": "B"}]})", {"A", "\"children\""}},
      {R"({"objects": [{"name": "A"}, []]})", {"\"objects[1]\""}},
      {R"({"objects": [{"name": "A", "children": [{"prefab": 1}]}]})", {"A", "\"prefab\""}},
      {R"({"objects": [{"prefab": "Prefabs/X", "overrides": []}]})", {"\"overrides\""}},
      {R"({"type": "Scene", "objects": {}})", {"\"objects\""}},
      {R"({"type": "Scene"})", {"\"objects\""}},
      {R"([1, 2])", {"\"objects\""}},
  };
  for (const Case& c : cases) {
    QuietLog log;
    TempDir root;
    // New log, resources and scene for each case, so that the line count and the empty scene speak
    // for this text alone.
    engine::Resources resources(root.path(), nullptr);
    engine::Scene scene(nullptr, "authoring", false);
    EXPECT_FALSE(engine::TryLoadObjects(scene, engine::Json::parse(c.text), &resources, "Scenes/Broken.json"))
        << c.text;
    // Matters most where a good object precedes the bad entry, as in the case with "objects[1]": A
    // must not stay behind in the scene.
    EXPECT_TRUE(scene.objects().empty()) << "nothing of a refused file is kept: " << c.text;
    std::string line = OneLine(log);
    ExpectNamed(line, c.named);
    ExpectNamed(line, {"Scenes/Broken.json", "refused"});
  }
}

TEST(RefusedFiles, AFileOnDiskThatCannotBeUsedIsRefusedWithAnErrorLine) {
  TempDir root;
  struct Case {
    const char* text;
    const char* named;
  };
  // The first text breaks off inside the array and fails while parsing; the second parses but has
  // a number where the list belongs. Both must be reported with the file's path.
  for (const Case& c : {Case{"{\"objects\": [", "damaged JSON"}, Case{"{\"objects\": 3}", "\"objects\""}}) {
    QuietLog log;
    WriteText(root.path() / "Scenes/Main.json", c.text);
    engine::Scene scene(nullptr, "main", false);
    EXPECT_FALSE(engine::LoadObjectsFromFile(scene, root.path() / "Scenes/Main.json", nullptr)) << c.text;
    ExpectNamed(OneLine(log), {"Scenes/Main.json", c.named});
  }
  // The logs of the loop ended with their cases, so this one counts just the line for the missing
  // file.
  QuietLog log;
  engine::Scene scene(nullptr, "main", false);
  EXPECT_FALSE(engine::LoadObjectsFromFile(scene, root.path() / "Scenes/Missing.json", nullptr));
  ExpectNamed(OneLine(log), {"Scenes/Missing.json", "No such file or directory"});
}

/// A chain of `depth` objects, each the only child of the one before, the last holding `innermost`.
std::string Chain(int depth, const std::string& innermost = "") {
  // Every level opens an object and its "children" list, and the second loop closes both with
  // "]}". The last "]}" closes "objects" and the root. Chain(2) nests L1 inside L0, and innermost
  // lands in the children of the last level.
  std::string text = R"({"type": "Prefab", "objects": [)";
  for (int i = 0; i < depth; ++i) text += R"({"name": "L)" + std::to_string(i) + R"(", "children": [)";
  text += innermost;
  for (int i = 0; i < depth; ++i) text += "]}";
  return text + "]}";
}

TEST(RefusedFiles, ObjectsNestedTooDeeplyAreRefusedAlsoWhenPrefabsAddUp) {
  QuietLog log;
  TempDir root;
  // Two brackets a level and two for the root make 200,002 levels of JSON, so this file is already
  // stopped by the depth limit of the JSON text.
  WriteText(root.path() / "Prefabs/Deep.json", Chain(100000));
  // Each of these alone is within the limit; one inside the other is not.
  WriteText(root.path() / "Prefabs/Tall.json", Chain(40));
  // The 40 levels of Tall hang below the 30 here, about 70 in all. Neither file shows this by
  // itself, so the limit has to be counted across the nested prefab.
  WriteText(root.path() / "Prefabs/Taller.json", Chain(30, R"({"prefab": "Prefabs/Tall"})"));
  engine::Resources resources(root.path(), nullptr);
  // Proves that Tall loads by itself, so the refusal of Taller further down must come from the
  // sum.
  ASSERT_TRUE(resources.Load<engine::Prefab>("Prefabs/Tall"));
  log.Clear();

  EXPECT_EQ(resources.Load<engine::Prefab>("Prefabs/Deep"), nullptr);
  ExpectNamed(OneLine(log), {"Deep.json", "nested deeper"});
  log.Clear();
  EXPECT_EQ(resources.Load<engine::Prefab>("Prefabs/Taller"), nullptr);
  // L29 is the last of the 30 levels, the object whose child names Tall. The line points there,
  // not into Tall.
  ExpectNamed(OneLine(log), {"Taller.json", "L29", "\"prefab\"", "Prefabs/Tall", "deeper than"});
}

TEST(RefusedFiles, APrefabThatContainsItselfIsRefusedWithOneLine) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, std::string>> files;
    const char* loaded;
    std::vector<std::string> named;
  };
  const std::string prefabEntry = R"({"type": "Prefab", "objects": [{"name": "Root", "children": [{"prefab": "%"}]}]})";
  // Works on a copy, so the pattern keeps its % for the next call, and returns the finished text
  // by value.
  auto naming = [&](const std::string& path) {
    std::string text = prefabEntry;
    return text.replace(text.find('%'), 1, path);
  };
  // The line is expected to name the file whose reference closes the circle: when A holds B and B
  // holds A, loading A blames B.json and spells out the way round. A reference from a component's
  // field is reported as object#component, as in "Level#EffectSpawner".
  const Case cases[] = {
      {"itself", {{"Prefabs/A", naming("Prefabs/A")}}, "Prefabs/A", {"A.json", "Root", "\"prefab\"", "contains itself"}},
      {"each other",
       {{"Prefabs/A", naming("Prefabs/B")}, {"Prefabs/B", naming("Prefabs/A")}},
       "Prefabs/A",
       {"B.json", "\"prefab\"", "Prefabs/A -> Prefabs/B -> Prefabs/A"}},
      {"a field names its own level",
       {{"Levels/Combat1",
         R"({"type": "Prefab", "objects": [{"name": "Level", "components": [
              {"type": "EffectSpawner", "effect": "Levels/Combat1"}]}]})"}},
       "Levels/Combat1",
       {"Combat1.json", "Level#EffectSpawner", "\"effect\"", "contains itself"}},
      {"through a nested prefab's field",
       {{"Levels/Combat1", naming("Prefabs/Spawner")},
        {"Prefabs/Spawner",
         R"({"type": "Prefab", "objects": [{"name": "S", "components": [
              {"type": "EffectSpawner", "effect": "Levels/Combat1"}]}]})"}},
       "Levels/Combat1",
       {"Spawner.json", "S#EffectSpawner", "\"effect\"", "Levels/Combat1 -> Prefabs/Spawner -> Levels/Combat1"}},
  };
  for (const Case& c : cases) {
    QuietLog log;
    TempDir root;
    // Paths are written as assets are asked for, without an extension, so it is added here.
    for (auto& [path, text] : c.files) WriteText(root.path() / (std::string(path) + ".json"), text);
    engine::Resources resources(root.path(), nullptr);
    EXPECT_EQ(resources.LoadAsset(c.loaded), nullptr) << c.name;
    ExpectNamed(OneLine(log), c.named);
    // The circle must be reported once as an error, with no further warning from the files that
    // were waiting on the refused one.
    EXPECT_EQ(log.Count(LogLevel::Warning), 0) << c.name;
    // Refused for the rest of the run, without a line each time it is asked for.
    for (auto& [path, text] : c.files) EXPECT_EQ(resources.LoadAsset(path), nullptr) << c.name << " " << path;
    // Counts messages of all levels, after every file has been asked for again.
    EXPECT_EQ(log.Messages().size(), 1u) << c.name;
    // A file refused halfway round the circle must not remain in the cache as a usable asset.
    EXPECT_EQ(resources.cachedCount(), 0u) << c.name;
  }
}

TEST(RefusedFiles, FilesNestedInFilesPastTheLimitAreRefused) {
  QuietLog log;
  TempDir root;
  // Four files more than the limit, so the chain is too long by a clear margin.
  const int files = static_cast<int>(engine::Resources::kMaxNestedFiles) + 4;
  // Each file nests the next one: P0 holds P1, P1 holds P2, and so on. The last file gets an empty
  // list of children, so the chain ends without a missing reference.
  for (int i = 0; i < files; ++i)
    WriteText(root.path() / ("Prefabs/P" + std::to_string(i) + ".json"),
              R"({"type": "Prefab", "objects": [{"name": "P", "children": [)" +
                  (i + 1 < files ? R"({"prefab": "Prefabs/P)" + std::to_string(i + 1) + "\"}" : std::string()) +
                  "]}]}");
  engine::Resources resources(root.path(), nullptr);
  EXPECT_EQ(resources.LoadAsset("Prefabs/P0"), nullptr);
  ExpectNamed(OneLine(log), {"\"prefab\"", "files nest deeper than"});
  // Every file of the chain was refused with it; a chain within the limit loads.
  EXPECT_EQ(resources.LoadAsset("Prefabs/P" + std::to_string(files - 10)), nullptr);
  // The first Resources remembers its refusals, so a new one is needed to show that the files
  // themselves are good. Starting at files - 10, the chain is just 10 files long.
  engine::Resources afresh(root.path(), nullptr);
  EXPECT_NE(afresh.LoadAsset("Prefabs/P" + std::to_string(files - 10)), nullptr);
}

TEST(RefusedFiles, ADataAssetOfAnUnknownOrMissingTypeIsRefused) {
  TempDir root;
  struct Case {
    const char* text;
    const char* named;
  };
  // An unknown type is reported by its name; a type that is a number or absent is reported by the
  // field. The last text is valid JSON whose root is a string.
  for (const Case& c : {Case{R"({"type": "NoSuchAsset"})", "NoSuchAsset"}, Case{R"({"type": 3})", "\"type\""},
                        Case{R"({"levels": []})", "\"type\""}, Case{R"("text")", "expected an object"}}) {
    QuietLog log;
    WriteText(root.path() / "Settings/Odd.json", c.text);
    // Every case writes to the same path, and a refusal lasts as long as its Resources, so a
    // shared one could answer for an earlier text.
    engine::Resources resources(root.path(), nullptr);
    EXPECT_EQ(resources.LoadAsset("Settings/Odd"), nullptr) << c.text;
    ExpectNamed(OneLine(log), {"Odd.json", c.named});
  }
}

}  // namespace
