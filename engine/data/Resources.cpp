/*
 * Turns a resource path into a shared asset: the path is checked, looked up in the cache, resolved
 * to a file and handed to the loader for its extension or, in JSON, for its "type". LoadAsset is
 * the outer entry and turns LoadError into null; loaders use LoadNested, which throws, so a nested
 * failure can reach the file that names it. loading_ is a stack that exposes cycles and excess
 * depth, and refused_ stops a failed file from being tried again. The loader tables are shared by
 * all Resources objects.
 */
#include "engine/data/Resources.h"

#include "engine/core/FileIO.h"
#include "engine/core/Log.h"
#include "engine/data/Fields.h"
#include "engine/data/Json.h"
#include "engine/data/TypeRegistry.h"

#include <algorithm>
#include <vector>

namespace engine {
namespace {

// A function-local static exists from its first use, so loaders can be registered during static
// initialisation in any order of files. The vector keeps registration order, which is the order
// FindFile tries extensions in.
std::vector<std::pair<std::string, Resources::Loader>>& Loaders() {
  static std::vector<std::pair<std::string, Resources::Loader>> loaders;
  return loaders;
}

std::map<std::string, Resources::JsonLoader, std::less<>>& JsonLoaders() {
  static std::map<std::string, Resources::JsonLoader, std::less<>> loaders;
  return loaders;
}

/// Reads data assets: they may name other assets, never scene objects.
class AssetReader : public ReadContext {
 public:
  explicit AssetReader(Resources& resources, std::string file) : resources_(resources) { where = std::move(file); }
  // Logs and returns null instead of throwing LoadError, so a scene reference does not by itself
  // refuse the file.
  Object* ResolveRef(const std::string& path, const std::function<bool(Object*)>&) override {
    Log::Warning(fmt::format("{}: a data asset cannot reference the object \"{}\"", where, path));
    return nullptr;
  }
  // Uses the same Resources object, so its loading_ stack still holds the asset being read and a
  // cycle is noticed.
  std::shared_ptr<Asset> LoadAsset(const std::string& path) override { return resources_.LoadNested(path); }

 private:
  Resources& resources_;
};

/// Reads a JSON asset; a file that cannot be used throws LoadError.
std::shared_ptr<Asset> LoadJsonAsset(const std::filesystem::path& file, const std::string& path,
                                     Resources& resources) {
  std::string reason;
  auto text = ReadFileText(file, &reason);
  if (!text) throw LoadError(fmt::format("Resource {} cannot be read from {} ({})", path, file.string(), reason));
  auto json = TryParseJson(*text, kMaxJsonDepth, reason);
  if (!json) throw LoadError(fmt::format("{}: damaged JSON ({})", file.string(), reason));
  if (!json->is_object()) throw LoadError(fmt::format("{}: expected an object, found {}", file.string(),
                                                      detail::Excerpt(*json)));
  auto typeIt = json->find("type");
  if (typeIt == json->end() || !typeIt->is_string())
    throw LoadError(fmt::format("{}: \"type\": expected a type name, found {}", file.string(),
                                typeIt == json->end() ? std::string("nothing") : detail::Excerpt(*typeIt)));
  const std::string type = typeIt->get<std::string>();
  // A registered loader goes before TypeRegistry; its asset gets no field reading or OnLoaded call
  // from here.
  if (auto loader = JsonLoaders().find(type); loader != JsonLoaders().end()) {
    // Null when the loader refused the file; it has said why.
    std::shared_ptr<Asset> asset = loader->second(*json, file, resources);
    // The last argument marks the error as reported, so LoadNested logs no second line.
    if (!asset) throw LoadError(file.string() + " was refused", true, true);
    asset->SetPath(path);
    return asset;
  }
  std::unique_ptr<Object> created = TypeRegistry::Create(type);
  // The cast also fails for the null of an unknown name. It comes before release, so an object
  // that is no Asset is still freed by created.
  auto* asset = dynamic_cast<Asset*>(created.get());
  if (!asset) throw LoadError(fmt::format("{}: \"type\": unknown asset type \"{}\"", file.string(), type));
  created.release();
  std::shared_ptr<Asset> shared(asset);
  shared->SetPath(path);
  AssetReader reader(resources, file.string());
  JsonFieldReader fields(*json, reader);
  shared->VisitFields(fields);
  // Runs last, so the asset sees its path and its fields already read.
  shared->OnLoaded();
  return shared;
}

}  // namespace

bool Resources::IsSafePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) return false;
  if (path.find(':') != std::string_view::npos) return false;
  size_t start = 0;
  // The <= catches a trailing slash: for "a/b/" the last start is 4, equal to the size, so the
  // part is empty and the path is refused.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    std::string_view part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

void Resources::RegisterLoader(const std::string& extension, Loader loader) {
  Loaders().emplace_back(extension, std::move(loader));
}

void Resources::RegisterJsonLoader(const std::string& type, JsonLoader loader) {
  JsonLoaders()[type] = std::move(loader);
}

std::optional<std::filesystem::path> Resources::FindFile(std::string_view path) const {
  std::filesystem::path base = root_ / std::filesystem::path(std::string(path));
  std::error_code ec;
  // JSON comes first, so it wins when files with the same path and different extensions exist.
  auto candidates = std::vector<std::string>{".json"};
  for (auto& [extension, loader] : Loaders()) candidates.push_back(extension);
  for (auto& extension : candidates) {
    std::filesystem::path file = base;
    // Appending keeps dots in the name: "v1.2" becomes "v1.2.json", where replacing the extension
    // would give "v1.json".
    file += extension;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    // A link inside the root must not lead out of it.
    auto canonicalRoot = std::filesystem::weakly_canonical(root_, ec);
    auto canonicalFile = std::filesystem::weakly_canonical(file, ec);
    auto rel = canonicalFile.lexically_relative(canonicalRoot);
    // With root /res, a link to /other/x.json gives ../other/x.json, which starts with ".." and
    // ends the search. An empty result means that no relative path exists.
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    return file;
  }
  return std::nullopt;
}

std::shared_ptr<Asset> Resources::LoadAsset(std::string_view path) {
  try {
    return LoadNested(path);
  } catch (const LoadError& error) {
    // A cycle or excess depth is thrown unreported and logged here; failures inside a loader were
    // logged by LoadNested.
    if (!error.reported) Log::Error(std::string(error.what()) + "; the file is refused");
    return nullptr;
  }
}

bool Resources::IsLoading(std::string_view path) const {
  return std::find(loading_.begin(), loading_.end(), path) != loading_.end();
}

std::shared_ptr<Asset> Resources::LoadNested(std::string_view path) {
  if (!IsSafePath(path)) {
    Log::Warning(fmt::format("Resources: refused the path \"{}\" (it must stay inside the resource folder)", path));
    return nullptr;
  }
  // An asset is cached only after its loader returns, so a file still loading misses here and
  // reaches the cycle check below.
  if (auto it = cache_.find(path); it != cache_.end()) return it->second;
  if (IsRefused(path)) throw LoadError(fmt::format("\"{}\" was refused", path), false, true);
  // Spells out the nesting for the message: "a -> b -> a" when b names a while a is loading.
  auto chain = [&] {
    std::string text;
    for (auto& loading : loading_) text += loading + " -> ";
    return text + std::string(path);
  };
  if (IsLoading(path)) throw LoadError(fmt::format("\"{}\" contains itself ({})", path, chain()), false);
  // With 16 files loading, the next one is turned away. This happens outside the try below, so
  // that file is not added to refused_ and can still load from a shallower place.
  if (loading_.size() >= kMaxNestedFiles)
    throw LoadError(fmt::format("files nest deeper than {} levels ({})", kMaxNestedFiles, chain()), false);
  auto file = FindFile(path);
  if (!file) return nullptr;
  std::shared_ptr<Asset> asset;
  std::string key(path);
  std::string extension = file->extension().string();
  loading_.push_back(key);
  try {
    if (extension == ".json") {
      asset = LoadJsonAsset(*file, key, *this);
    } else {
      for (auto& [ext, loader] : Loaders())
        if (ext == extension) asset = loader(*file, key, *this);
    }
  } catch (const std::exception& error) {
    // The entry must go on failure as on success; left behind, it would make later loads of this
    // path look like a cycle.
    loading_.pop_back();
    refused_.insert(key);
    auto* loadError = dynamic_cast<const LoadError*>(&error);
    // Only the innermost file logs the error. The outer files it passes through still enter
    // refused_, but find it marked as reported.
    if (!loadError || !loadError->reported) Log::Error(std::string(error.what()) + "; the file is refused");
    throw LoadError(error.what(), loadError ? loadError->located : true, true);
  }
  loading_.pop_back();
  // A null from an extension's loader is neither cached nor refused, so the next request tries the
  // file again.
  if (asset) cache_[key] = asset;
  return asset;
}

void Resources::UnloadUnused() {
  // Assets may hold one another, so repeat until nothing more is freed.
  bool freed = true;
  while (freed) {
    freed = false;
    for (auto it = cache_.begin(); it != cache_.end();) {
      // A count of 1 means that only the cache holds the asset. If b holds a, the first pass keeps
      // a at 2 and erases b, and the second pass frees a.
      if (it->second.use_count() == 1) {
        it = cache_.erase(it);
        freed = true;
      } else {
        ++it;
      }
    }
  }
}

void Resources::WarnWrongType(std::string_view path, std::string_view type) {
  Log::Warning(fmt::format("Resource {} is not a {}", path, type));
}

}  // namespace engine
