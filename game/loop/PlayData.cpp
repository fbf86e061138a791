/*
 * Stores progress as scrambled JSON and reads it back. Save mixes the key with a fresh salt, XORs
 * the text with the mix and puts the salt in front; Load takes the salt off, rebuilds the same mix
 * and applies the same XOR, which undoes itself. Both ask the running engine for the path and the
 * key, and without a valid key neither touches the file. Load marks its record when a stored file
 * could not be read, and Save obeys that mark, so it must travel with the record when it is
 * copied.
 */
#include "game/loop/PlayData.h"

#include "engine/app/Engine.h"
#include "engine/core/FileIO.h"
#include "engine/core/Log.h"
#include "engine/data/Json.h"
#include "engine/data/TypeRegistry.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <stdexcept>

namespace NewGame {

NG_REGISTER(PlayDataKey)

namespace {
constexpr size_t kKeyLength = 16;
constexpr size_t kSaltLength = 4;

// The parameter is unsigned because std::isalnum is undefined for negative values other than EOF,
// and the 0x80 test keeps out letters that a locale may add beyond ASCII.
bool IsValidKey(const std::string& key) {
  return key.size() == kKeyLength &&
         std::all_of(key.begin(), key.end(), [](unsigned char c) { return c < 0x80 && std::isalnum(c); });
}
}  // namespace

void PlayDataKey::OnLoaded() {
  if (IsValidKey(key)) return;
  engine::Log::Error(fmt::format("PlayDataKey {}: the key must be 16 ASCII letters and digits; progress is neither "
                                 "read nor written",
                                 path()));
  key.clear();
}

std::string PlayData::FilePath() {
  // Asked of the running engine each time: tests run several engines, each with its own data folder.
  return engine::Deref(engine::Engine::Current()).persistentDataPath().string() + "/ngplaydata";
}

std::optional<std::vector<uint8_t>> PlayData::Key() {
  auto& resources = engine::Deref(engine::Engine::Current()).resources();
  auto setting = resources.Load<PlayDataKey>(PlayDataKey::kResourcePath);
  if (!setting) {
    engine::Log::Error(fmt::format("PlayData: the key setting {} is missing under {}; progress is neither read nor "
                                   "written",
                                   PlayDataKey::kResourcePath, resources.root().string()));
    return std::nullopt;
  }
  // An invalid key was cleared, and reported, when the setting loaded.
  if (!IsValidKey(setting->key)) return std::nullopt;
  return std::vector<uint8_t>(setting->key.begin(), setting->key.end());
}

// The key must not be empty, since the remainder would divide by zero; the callers pass 16 or 4
// bytes. The result is as long as the data, and a shorter key repeats: with 4 key bytes, data[5]
// meets key[1].
std::vector<uint8_t> PlayData::XOR(const std::vector<uint8_t>& data, const std::vector<uint8_t>& key) {
  std::vector<uint8_t> out(data.size());
  for (size_t i = 0; i < data.size(); ++i) out[i] = data[i] ^ key[i % key.size()];
  return out;
}

int32_t PlayData::StepIndex(int32_t levelIndex, int32_t step) {
  // Added in 64 bits because 2147483647 + 1 overflows int32_t, which is undefined; the clamp
  // brings the sum back to 2147483647.
  const int64_t moved = int64_t{levelIndex} + step;
  return static_cast<int32_t>(std::clamp<int64_t>(moved, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

void PlayData::Save() const {
  // Declared outside the try so that the handler can name the file; it is still empty if FilePath
  // itself throws.
  std::string file;
  try {
    file = FilePath();
    if (keepStoredFile_) {
      engine::Log::Error(fmt::format("PlayData: {} could not be read at start-up and is kept as it is; this run's "
                                     "progress is not saved",
                                     file));
      return;
    }
    const auto key = Key();
    if (!key) return;
    auto& random = engine::Deref(engine::Engine::Current()).random();
    // Any signed value but the largest one.
    int32_t draw = random.NextInt32();
    while (draw == std::numeric_limits<int32_t>::max()) draw = random.NextInt32();
    const uint32_t bits = static_cast<uint32_t>(draw);
    // The lowest byte goes first whatever the machine's byte order: 0x11223344 is stored as 44 33
    // 22 11.
    std::vector<uint8_t> salt{static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                              static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    // The order of the arguments matters: the 4 salt bytes repeat over the 16 key bytes and give a
    // 16-byte mix, while swapped they would give only 4 bytes. Load must make the same call.
    std::vector<uint8_t> mixed = XOR(*key, salt);

    engine::PlainContext context;
    std::string text = engine::WriteRecord(*this, context).dump();
    std::vector<uint8_t> body = XOR(std::vector<uint8_t>(text.begin(), text.end()), mixed);

    std::vector<uint8_t> bytes = salt;
    bytes.insert(bytes.end(), body.begin(), body.end());
    engine::WriteFileAtomic(file, bytes.data(), bytes.size());
  } catch (const std::exception& error) {
    engine::Log::Exception(fmt::format("PlayData: saving {} failed: {}", file, error.what()));
  }
}

PlayData PlayData::Load(int32_t initialDataVersion) {
  PlayData fallback;
  fallback.dataVersion = initialDataVersion;
  fallback.levelIndex = 0;
  std::string file;
  try {
    file = FilePath();
    const auto key = Key();
    if (!key) return fallback;
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec);
    if (ec) {
      // Not the same as no file: progress may be stored there, so it must not be replaced.
      fallback.keepStoredFile_ = true;
      throw std::runtime_error("its existence cannot be checked: " + ec.message());
    }
    if (!exists) return fallback;

    auto bytes = engine::ReadFileBytes(file);
    if (!bytes) {
      fallback.keepStoredFile_ = true;
      throw std::runtime_error("the file cannot be read");
    }
    // From here on a throw means damaged contents. keepStoredFile_ stays false, so a later Save
    // may replace the file, unlike the two failures above.
    if (bytes->size() < kSaltLength) throw std::runtime_error("the file is shorter than its salt");
    std::vector<uint8_t> salt(bytes->begin(), bytes->begin() + kSaltLength);
    std::vector<uint8_t> body(bytes->begin() + kSaltLength, bytes->end());
    std::vector<uint8_t> textBytes = XOR(body, XOR(*key, salt));
    std::string text(textBytes.begin(), textBytes.end());

    engine::Json json = engine::Json::parse(text);
    // Text such as 5 or [] is valid JSON too, but has no named members to read.
    if (!json.is_object()) throw std::runtime_error("the stored text holds no record");
    // Members missing from the file keep the default record's values; extra members are ignored.
    PlayData loaded = fallback;
    engine::PlainContext context;
    context.where = "PlayData " + file;
    // Fills a copy, so if this throws halfway the handler still returns the untouched default
    // record.
    engine::ReadRecord(json, loaded, context);
    return loaded;
  } catch (const std::exception& error) {
    if (fallback.keepStoredFile_) {
      engine::Log::Exception(fmt::format("PlayData: {} cannot be read ({}); the default progress is used and the "
                                         "file is kept as it is",
                                         file, error.what()));
    } else {
      engine::Log::Exception(fmt::format("PlayData: {} is damaged ({}); the default progress is used", file,
                                         error.what()));
    }
    return fallback;
  }
}

void PlayData::Delete() {
  const std::string file = FilePath();
  std::error_code ec;
  // With an error_code the call reports a failure instead of throwing, and a file that is already
  // gone is not an error.
  std::filesystem::remove(file, ec);
  if (ec) engine::Log::Exception(fmt::format("PlayData: deleting {} failed: {}", file, ec.message()));
}

}  // namespace NewGame
