#pragma once

#include "engine/data/Asset.h"
#include "engine/data/JsonFwd.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;

/// Loads read-only assets by path below the resource root and caches them by path.
/// A path has no extension; JSON files hold data assets, prefabs and scenes, and other
/// extensions have loaders of their own (sound files, for one).
class Resources {
 public:
  using Loader = std::function<std::shared_ptr<Asset>(const std::filesystem::path& file, const std::string& path,
                                                      Resources& resources)>;

  Resources() = default;
  Resources(std::filesystem::path root, Engine* engine) : root_(std::move(root)), engine_(engine) {}

  /// False for a path that is absolute, holds "..", a backslash or an empty part.
  static bool IsSafePath(std::string_view path);
  /// Registers how files with this extension (".wav") load; JSON is built in.
  static void RegisterLoader(const std::string& extension, Loader loader);
  using JsonLoader = std::function<std::shared_ptr<Asset>(const Json& json, const std::filesystem::path& file,
                                                          Resources& resources)>;
  /// Registers how JSON files of this "type" load when they hold more than fields
  /// (prefabs and scenes hold a hierarchy, see engine/scene/Prefab.cpp).
  static void RegisterJsonLoader(const std::string& type, JsonLoader loader);

  /// Files nested in files (prefabs, assets named by fields) deeper than this are refused.
  static constexpr size_t kMaxNestedFiles = 16;

  /// The asset at `path`, or null: a refused path and a missing or damaged file are reported.
  /// A damaged file is refused once, with one error line, and stays refused for this run.
  std::shared_ptr<Asset> LoadAsset(std::string_view path);
  /// For a file's loader: like LoadAsset, but a path that is loading now (a file that contains
  /// itself), one nested too deep and one refused throw LoadError, so the file naming it is refused too.
  std::shared_ptr<Asset> LoadNested(std::string_view path);
  template <class T>
  std::shared_ptr<T> Load(std::string_view path) {
    auto asset = LoadAsset(path);
    auto typed = std::dynamic_pointer_cast<T>(asset);
    if (asset && !typed) WarnWrongType(path, T::StaticTypeName());
    return typed;
  }
  /// Drops cached assets that nothing else holds any more.
  void UnloadUnused();
  size_t cachedCount() const { return cache_.size(); }

  bool IsLoading(std::string_view path) const;
  bool IsRefused(std::string_view path) const { return refused_.contains(path); }

  const std::filesystem::path& root() const { return root_; }
  Engine* engine() const { return engine_; }
  /// The file a path names, if it exists with a known extension.
  std::optional<std::filesystem::path> FindFile(std::string_view path) const;

 private:
  void WarnWrongType(std::string_view path, std::string_view type);

  std::filesystem::path root_;
  Engine* engine_ = nullptr;
  std::map<std::string, std::shared_ptr<Asset>, std::less<>> cache_;
  /// The files being loaded now, outermost first.
  std::vector<std::string> loading_;
  std::set<std::string, std::less<>> refused_;
};

}  // namespace engine
