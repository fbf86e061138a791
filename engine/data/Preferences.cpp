#include "engine/data/Preferences.h"

#include "engine/core/FileIO.h"
#include "engine/core/Log.h"
#include "engine/data/Fields.h"
#include "engine/data/Json.h"

#include <utility>

namespace engine {

Preferences::Preferences() : values_(std::make_unique<Json>(Json::object())) {}
Preferences::Preferences(std::filesystem::path file)
    : file_(std::move(file)), values_(std::make_unique<Json>(Json::object())) {}
Preferences::~Preferences() = default;
// Moves leave the source an empty store rather than a null one.
Preferences::Preferences(Preferences&& other) noexcept
    : file_(std::move(other.file_)), values_(std::make_unique<Json>(std::exchange(*other.values_, Json::object()))) {}
Preferences& Preferences::operator=(Preferences&& other) noexcept {
  file_ = std::move(other.file_);
  *values_ = std::exchange(*other.values_, Json::object());
  return *this;
}

bool Preferences::HasKey(const std::string& key) const { return values_->contains(key); }
void Preferences::DeleteKey(const std::string& key) { values_->erase(key); }
void Preferences::DeleteAll() { *values_ = Json::object(); }
void Preferences::SetString(const std::string& key, const std::string& value) { (*values_)[key] = value; }
void Preferences::SetInt(const std::string& key, int value) { (*values_)[key] = value; }

void Preferences::Load() {
  *values_ = Json::object();
  if (file_.empty() || !std::filesystem::exists(file_)) return;
  auto text = ReadFileText(file_);
  if (!text) {
    Log::Warning(fmt::format("Preferences {} cannot be read; starting empty", file_.string()));
    return;
  }
  auto parsed = ParseJson(*text, "Preferences " + file_.string());
  if (parsed && parsed->is_object())
    *values_ = std::move(*parsed);
  else if (parsed)
    Log::Warning(fmt::format("Preferences {} hold no object; starting empty", file_.string()));
}

void Preferences::Save() {
  if (file_.empty()) return;
  try {
    WriteFileAtomic(file_, DumpJson(*values_));
  } catch (const std::exception& error) {
    Log::Exception(error);
  }
}

std::string Preferences::GetString(const std::string& key, const std::string& fallback) const {
  auto it = values_->find(key);
  return it != values_->end() && it->is_string() ? it->get<std::string>() : fallback;
}

int Preferences::GetInt(const std::string& key, int fallback) const {
  auto it = values_->find(key);
  if (it == values_->end()) return fallback;
  try {
    return detail::ReadInteger<int>(*it);
  } catch (const std::exception&) {
    return fallback;
  }
}

float Preferences::GetFloat(const std::string& key, float fallback) const {
  auto it = values_->find(key);
  if (it == values_->end()) return fallback;
  try {
    return detail::ReadFloat<float>(*it);
  } catch (const std::exception&) {
    return fallback;
  }
}

void Preferences::SetFloat(const std::string& key, float value) { (*values_)[key] = FloatToJson(value); }

}  // namespace engine
