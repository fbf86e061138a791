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

bool IsValidKey(const std::string& key) {
  return key.size() == kKeyLength &&
         std::all_of(key.begin(), key.end(), [](unsigned char c) { return c < 0x80 && std::isalnum(c); });
}
}  // namespace

void PlayDataKey::OnLoaded() {
  if (IsValidKey(key)) return;
  engine::Log::Warning(fmt::format("PlayDataKey {}: the key must be 16 ASCII letters and digits; the default key is used",
                                   path()));
  key = kDefaultKey;
}

std::string PlayData::FilePath() {
  // Asked of the running engine each time: tests run several engines, each with its own data folder.
  return engine::Deref(engine::Engine::Current()).persistentDataPath().string() + "/ngplaydata";
}

std::vector<uint8_t> PlayData::Key() {
  auto& resources = engine::Deref(engine::Engine::Current()).resources();
  std::string key = PlayDataKey::kDefaultKey;
  if (auto setting = resources.Load<PlayDataKey>(PlayDataKey::kResourcePath)) {
    key = setting->key;
  } else {
    engine::Log::Warning(fmt::format("PlayData: the key setting {} is missing; the default key is used",
                                     PlayDataKey::kResourcePath));
  }
  return std::vector<uint8_t>(key.begin(), key.end());
}

std::vector<uint8_t> PlayData::XOR(const std::vector<uint8_t>& data, const std::vector<uint8_t>& key) {
  std::vector<uint8_t> out(data.size());
  for (size_t i = 0; i < data.size(); ++i) out[i] = data[i] ^ key[i % key.size()];
  return out;
}

void PlayData::Save() const {
  std::string file;
  try {
    file = FilePath();
    auto& random = engine::Deref(engine::Engine::Current()).random();
    // Any signed value but the largest one.
    int32_t draw = random.NextInt32();
    while (draw == std::numeric_limits<int32_t>::max()) draw = random.NextInt32();
    const uint32_t bits = static_cast<uint32_t>(draw);
    std::vector<uint8_t> salt{static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                              static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    std::vector<uint8_t> mixed = XOR(Key(), salt);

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
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return fallback;

    auto bytes = engine::ReadFileBytes(file);
    if (!bytes) throw std::runtime_error("the file cannot be read");
    if (bytes->size() < kSaltLength) throw std::runtime_error("the file is shorter than its salt");
    std::vector<uint8_t> salt(bytes->begin(), bytes->begin() + kSaltLength);
    std::vector<uint8_t> body(bytes->begin() + kSaltLength, bytes->end());
    std::vector<uint8_t> textBytes = XOR(body, XOR(Key(), salt));
    std::string text(textBytes.begin(), textBytes.end());

    engine::Json json = engine::Json::parse(text);
    if (!json.is_object()) throw std::runtime_error("the stored text holds no record");
    // Members missing from the file keep the default record's values; extra members are ignored.
    PlayData loaded = fallback;
    engine::PlainContext context;
    context.where = "PlayData " + file;
    engine::ReadRecord(json, loaded, context);
    return loaded;
  } catch (const std::exception& error) {
    engine::Log::Exception(
        fmt::format("PlayData: {} is damaged or unreadable ({}); the default progress is used", file, error.what()));
    return fallback;
  }
}

void PlayData::Delete() {
  std::error_code ec;
  std::filesystem::remove(FilePath(), ec);
}

}  // namespace NewGame
