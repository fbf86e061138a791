/*
 * Keeps settings in one in-memory JSON object, which Load replaces from disk and Save writes out
 * whole. Setters touch memory only, so a change reaches the file at the next Save. Getters check
 * the stored type on each read and fall back to the caller's default when it does not fit. With an
 * empty path the store lives in memory alone: Load just clears it and Save does nothing.
 */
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
    : file_(std::move(other.file_)),
      values_(std::make_unique<Json>(std::exchange(*other.values_, Json::object()))),
      warnedKeys_(std::move(other.warnedKeys_)) {}
// Exchanges the JSON contents, not the pointers, so values_ stays non-null on both sides and can
// be dereferenced unchecked elsewhere.
Preferences& Preferences::operator=(Preferences&& other) noexcept {
  file_ = std::move(other.file_);
  *values_ = std::exchange(*other.values_, Json::object());
  warnedKeys_ = std::move(other.warnedKeys_);
  return *this;
}

bool Preferences::HasKey(const std::string& key) const { return values_->contains(key); }
void Preferences::DeleteKey(const std::string& key) { values_->erase(key); }
void Preferences::DeleteAll() { *values_ = Json::object(); }
// operator[] adds a missing key and replaces a value of another type, so setting a key can also
// change its type.
void Preferences::SetString(const std::string& key, const std::string& value) { (*values_)[key] = value; }
void Preferences::SetInt(const std::string& key, int value) { (*values_)[key] = value; }

// Drops unsaved changes first, so each early return below leaves a valid empty store.
void Preferences::Load() {
  *values_ = Json::object();
  warnedKeys_.clear();
  std::error_code ec;
  // With the error_code overload a failed lookup does not throw; it counts as a missing file and
  // gives no warning.
  if (file_.empty() || !std::filesystem::exists(file_, ec)) return;
  std::string reason;
  auto text = ReadFileText(file_, &reason);
  if (!text) {
    Log::Warning(fmt::format("Preferences {} cannot be read ({}); starting empty", file_.string(), reason));
    return;
  }
  // Measured before parsing, so text nested too deeply does not reach the parser: 16 passes, 17 is
  // refused.
  if (JsonNestingDepth(*text, kMaxDepth) > kMaxDepth) {
    KeepDamagedCopy(*text, fmt::format("nested deeper than {} levels", kMaxDepth));
    return;
  }
  try {
    Json parsed = Json::parse(*text);
    // Text such as [1, 2] parses well but would break the rule that values_ is an object, on which
    // the key lookups rely.
    if (!parsed.is_object()) {
      KeepDamagedCopy(*text, "it holds no object");
      return;
    }
    *values_ = std::move(parsed);
  } catch (const std::exception& error) {
    KeepDamagedCopy(*text, fmt::format("damaged JSON ({})", error.what()));
  }
}

void Preferences::KeepDamagedCopy(const std::string& text, const std::string& why) {
  std::filesystem::path copy = file_;
  // Appends to the whole name, so prefs.json becomes prefs.json.damaged.
  copy += ".damaged";
  try {
    WriteFileAtomic(copy, text);
    Log::Warning(fmt::format("Preferences {}: {}; kept as {} and starting with defaults", file_.string(), why,
                             copy.filename().string()));
  } catch (const std::exception& error) {
    Log::Warning(fmt::format("Preferences {}: {}; starting with defaults (no copy kept: {})", file_.string(), why,
                             error.what()));
  }
}

void Preferences::Save() {
  if (file_.empty()) return;
  try {
    // One key a line, each value compact: a file read and written back keeps its size.
    std::string text = "{";
    // The separator goes before each entry, so no comma trails; an empty store gives just {} and a
    // line end.
    bool first = true;
    for (auto it = values_->begin(); it != values_->end(); ++it) {
      text += first ? "\n  " : ",\n  ";
      first = false;
      // Dumping the key as a JSON string adds the quotes and escapes what needs it.
      text += Json(it.key()).dump();
      text += ": ";
      text += it.value().dump();
    }
    text += first ? "}\n" : "\n}\n";
    // The text is complete before the write starts, so an exception while dumping leaves the file
    // as it was.
    WriteFileAtomic(file_, text);
  } catch (const std::exception& error) {
    Log::Exception(error);
  }
}

void Preferences::WarnWrongType(const std::string& key, const char* expected, const std::string& why) const {
  // insert tells whether the key is new. Load clears the set, so a key may warn again after a
  // reload.
  if (!warnedKeys_.insert(key).second) return;
  Log::Warning(fmt::format("Preferences {}: \"{}\" is not {} ({}); its default is used", file_.string(), key,
                           expected, why));
}

std::string Preferences::GetString(const std::string& key, const std::string& fallback) const {
  auto it = values_->find(key);
  if (it == values_->end()) return fallback;
  if (!it->is_string()) {
    WarnWrongType(key, "a string", "found " + detail::Excerpt(*it));
    return fallback;
  }
  return it->get<std::string>();
}

int Preferences::GetInt(const std::string& key, int fallback) const {
  auto it = values_->find(key);
  if (it == values_->end()) return fallback;
  try {
    return detail::ReadInteger<int>(*it);
  } catch (const std::exception& error) {
    WarnWrongType(key, "an integer", error.what());
    return fallback;
  }
}

float Preferences::GetFloat(const std::string& key, float fallback) const {
  auto it = values_->find(key);
  if (it == values_->end()) return fallback;
  try {
    return detail::ReadFloat<float>(*it);
  } catch (const std::exception& error) {
    WarnWrongType(key, "a number", error.what());
    return fallback;
  }
}

void Preferences::SetFloat(const std::string& key, float value) { (*values_)[key] = FloatToJson(value); }

}  // namespace engine
