#pragma once

#include "engine/data/JsonFwd.h"

#include <filesystem>
#include <memory>
#include <string>

namespace engine {

/// A small persistent store of string, integer and float values by key, kept as a
/// JSON file in the persistent data folder. `Save` writes it.
class Preferences {
 public:
  Preferences();
  explicit Preferences(std::filesystem::path file);
  ~Preferences();
  Preferences(Preferences&& other) noexcept;
  Preferences& operator=(Preferences&& other) noexcept;

  /// Reads the file; a missing file is an empty store, a damaged one is reported and
  /// left on disk untouched until the next save.
  void Load();
  /// Writes every value; failures are logged at exception level.
  void Save();

  bool HasKey(const std::string& key) const;
  void DeleteKey(const std::string& key);
  void DeleteAll();

  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  int GetInt(const std::string& key, int fallback = 0) const;
  float GetFloat(const std::string& key, float fallback = 0) const;
  void SetString(const std::string& key, const std::string& value);
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  std::unique_ptr<Json> values_;  // never null, a JSON object
};

}  // namespace engine
