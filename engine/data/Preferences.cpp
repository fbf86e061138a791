#include "engine/data/Preferences.h"

#include "engine/core/FileIO.h"
#include "engine/core/Log.h"
#include "engine/data/Fields.h"

namespace engine {

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) {}

void Preferences::Load() {
  values_ = Json::object();
  if (file_.empty() || !std::filesystem::exists(file_)) return;
  auto text = ReadFileText(file_);
  if (!text) {
    Log::Warning(fmt::format("Preferences {} cannot be read; starting empty", file_.string()));
    return;
  }
  auto parsed = ParseJson(*text, "Preferences " + file_.string());
  if (parsed && parsed->is_object())
    values_ = std::move(*parsed);
  else if (parsed)
    Log::Warning(fmt::format("Preferences {} hold no object; starting empty", file_.string()));
}

void Preferences::Save() {
  if (file_.empty()) return;
  try {
    WriteFileAtomic(file_, DumpJson(values_));
  } catch (const std::exception& error) {
    Log::Exception(error);
  }
}

std::string Preferences::GetString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  return it != values_.end() && it->is_string() ? it->get<std::string>() : fallback;
}

int Preferences::GetInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  try {
    return detail::ReadInteger<int>(*it);
  } catch (const std::exception&) {
    return fallback;
  }
}

float Preferences::GetFloat(const std::string& key, float fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  try {
    return detail::ReadFloat<float>(*it);
  } catch (const std::exception&) {
    return fallback;
  }
}

void Preferences::SetFloat(const std::string& key, float value) { values_[key] = FloatToJson(value); }

}  // namespace engine
