#pragma once

#include "engine/data/Object.h"

#include <string>

namespace engine {

/// A read-only data file loaded by path through Resources (settings, tables,
/// prefabs, clips). Derived types declare their saved fields with `Fields`.
class Asset : public Object {
 public:
  std::string_view TypeName() const override { return "Asset"; }
  bool IsType(std::string_view name) const override { return name == "Asset" || Object::IsType(name); }

  /// The resource path it was loaded from, without extension ("Settings/GameSettings").
  const std::string& path() const { return path_; }
  /// The name of the file without folders, as the editor shows it.
  std::string name() const;
  void SetPath(std::string path) { path_ = std::move(path); }

  /// Runs after the fields are read, to check and clamp them.
  virtual void OnLoaded() {}

 private:
  std::string path_;
};

}  // namespace engine

// Derived assets declare `Fields`, which needs the field machinery; it needs Asset first.
#include "engine/data/Fields.h"
