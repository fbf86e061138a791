#pragma once

#include "engine/data/JsonFwd.h"

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace engine {

/// A small persistent store of string, integer and float values by key, kept as a
/// JSON file in the persistent data folder. `Save` writes it.
class Preferences {
 public:
  /// Values are plain; a document nested deeper than this is damaged, not ours.
  static constexpr int kMaxDepth = 16;

  Preferences();
  explicit Preferences(std::filesystem::path file);
  ~Preferences();
  Preferences(Preferences&& other) noexcept;
  Preferences& operator=(Preferences&& other) noexcept;

  /// Reads the file; a missing file is an empty store. A damaged one is reported once, copied
  /// beside it as "<name>.damaged" (so nothing stored is lost) and left in place until the next save.
  void Load();
  /// Writes every value, one key a line; failures are logged at exception level.
  void Save();

  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

  /// The stored value, or `fallback` when there is none; a value of another type also gives
  /// `fallback`, with one warning naming the key.
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  int GetInt(const std::string& key, int fallback = 0) const;
  float GetFloat(const std::string& key, float fallback = 0) const;
  void SetString(const std::string& key, const std::string& value);
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);

  const std::filesystem::path& file() const { return file_; }

 private:
  void KeepDamagedCopy(const std::string& text, const std::string& why);
  void WarnWrongType(const std::string& key, const char* expected, const std::string& why) const;

  std::filesystem::path file_;
  std::unique_ptr<Json> values_;  // never null, a JSON object
  mutable std::set<std::string> warnedKeys_;
};

}  // namespace engine
