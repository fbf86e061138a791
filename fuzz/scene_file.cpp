// Scene, prefab and data-asset text from outside: must never crash, only warn.
#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/scene/SceneFile.h"
#include "engine/scene/Scene.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::Log::SetConsoleEnabled(false), true);
  (void)quiet;
  // The input has no closing zero, so the length goes in too, and zero bytes inside it stay part
  // of the text.
  auto json = engine::ParseJson(std::string(reinterpret_cast<const char*>(data), size), "fuzz");
  if (!json) return 0;
  engine::Scene scene(nullptr, "fuzz", false);
  auto roots = engine::LoadObjects(scene, *json, nullptr, "fuzz");
  // Saving runs the writer over whatever the loader accepted; the text itself is dropped.
  engine::DumpJson(engine::SaveObjects(roots, "Prefab"));
  return 0;
}
