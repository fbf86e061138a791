#pragma once

#include "engine/data/Asset.h"
#include "engine/data/Fields.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Transform;
}

namespace NewGame {

class Level;

/// The level templates in play order. The saved level index only grows; the table wraps it onto its
/// entries, so play starts again from the first entry once the table is exhausted.
class LevelTable : public engine::Asset {
  NG_OBJECT(LevelTable, engine::Asset)
  template <class V>
  void Fields(V& v) {
    Base::Fields(v);
    v("levelMetaDataList", levelMetaDataList);
  }

  struct LevelMetaData {
    /// Resource path of the level template, without file extension.
    std::string loadPath;
    /// The editor's identifier of the template, which keeps the entry when the file moves; unused at run time.
    std::string guid;
    template <class V>
    void Fields(V& v) {
      v("loadPath", loadPath);
      v("guid", guid);
    }
  };

  std::vector<LevelMetaData> levelMetaDataList;

  int32_t Count() const { return static_cast<int32_t>(levelMetaDataList.size()); }
  /// How many times the table has been played through: 0 for an empty table.
  int32_t GetLoopCount(int32_t levelIndex) const;
  /// The entry an index falls on, remainder taking the index's sign; the index itself for an empty table.
  int32_t GetActualLevelIndex(int32_t levelIndex) const;
  /// The template at the wrapped index, or null (with a warning) when it does not load. A negative
  /// index wraps onto the entries from the end (-1 is the last entry). The template lives in the
  /// resource cache: copy it before the cache is next emptied.
  Level* LoadPrefab(int32_t levelIndex) const;
  /// A new copy of the template under `parent`, placed by its local pose, or null.
  Level* Instantiate(int32_t levelIndex, engine::Transform* parent) const;
  /// The table at "LevelTables/" + tableName, or null with a warning.
  static std::shared_ptr<LevelTable> Load(const std::string& tableName);
};

}  // namespace NewGame
