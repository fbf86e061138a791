/*
 * Turns a level index into a level template: the index is wrapped onto the entries, the entry's
 * path is loaded through the running engine's resources, and the prefab's root Level is handed
 * back. Instantiate builds on LoadPrefab and copies the result into a scene. A failed load gives
 * null, so callers must test the pointer.
 */
#include "game/loop/LevelTable.h"

#include "engine/app/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/Prefab.h"
#include "engine/data/TypeRegistry.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/loop/Level.h"

namespace NewGame {

NG_REGISTER(LevelTable)

int32_t LevelTable::GetLoopCount(int32_t levelIndex) const {
  if (Count() == 0) return 0;
  // Division truncates toward zero: with 5 entries, index 12 gives 2 and index -1 gives 0.
  return levelIndex / Count();
}

int32_t LevelTable::GetActualLevelIndex(int32_t levelIndex) const {
  if (Count() == 0) return levelIndex;
  return levelIndex % Count();
}

Level* LevelTable::LoadPrefab(int32_t levelIndex) const {
  if (Count() == 0) {
    engine::Log::Warning(fmt::format("LevelTable {}: no entries to load level {} from", path(), levelIndex));
    return nullptr;
  }
  // Wrapped without sign, so an index lowered below 0 still names an entry.
  int32_t entry = levelIndex % Count();
  // With 5 entries, -1 % 5 is -1 and becomes 4, while -5 % 5 is already 0.
  if (entry < 0) entry += Count();
  const std::string& loadPath = levelMetaDataList[static_cast<size_t>(entry)].loadPath;
  auto prefab = engine::Deref(engine::Engine::Current()).resources().Load<engine::Prefab>(loadPath);
  Level* level = prefab ? prefab->rootComponent<Level>() : nullptr;
  if (!level) engine::Log::Warning(loadPath + "が存在しません");
  return level;
}

Level* LevelTable::Instantiate(int32_t levelIndex, engine::Transform* parent) const {
  Level* level = LoadPrefab(levelIndex);
  if (!level) return nullptr;
  engine::Scene& scene = parent ? parent->scene() : engine::Deref(engine::Engine::Current()).scene();
  return &scene.Instantiate(*level, parent);
}

std::shared_ptr<LevelTable> LevelTable::Load(const std::string& tableName) {
  std::string path = "LevelTables/" + tableName;
  auto table = engine::Deref(engine::Engine::Current()).resources().Load<LevelTable>(path);
  if (!table) engine::Log::Warning(path + "が存在しません");
  return table;
}

}  // namespace NewGame
