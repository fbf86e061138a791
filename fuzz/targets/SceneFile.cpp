#include "engine/data/Json.h"
#include "engine/scene/Prefab.h"
#include "engine/data/Resources.h"
#include "engine/scene/SceneFile.h"
#include "fuzz/FuzzTargets.h"
#include "fuzz/targets/FuzzSupport.h"

namespace fuzz_targets {

int SceneFile(const uint8_t* data, size_t size) {
  QuietOnce();
  const auto& root = ResourceCopy();
  WriteInput(root / "Fuzz" / "Input.json", data, size);
  // A fresh cache each time: the input must be read again, and so must what it names.
  engine::Resources resources(root, nullptr);
  auto prefab = resources.Load<engine::Prefab>("Fuzz/Input");
  if (!prefab) return 0;
  // What was loaded saves, and the saved text loads again.
  engine::Json saved = engine::SaveObjects(prefab->templateScene().RootObjects(), "Prefab");
  std::string text = engine::DumpJson(saved);
  auto reparsed = engine::ParseJson(text, "fuzz saved");
  Require(reparsed.has_value(), "a loaded file saves as JSON that parses");
  engine::Scene again(nullptr, "fuzz again", false);
  Require(engine::TryLoadObjects(again, *reparsed, &resources, "fuzz saved").has_value(),
          "a loaded file saves as a file that loads");
  return 0;
}

}  // namespace fuzz_targets
