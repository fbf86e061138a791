/*
 * Picks out the game's own files in a data folder by name and deletes them, leaving everything
 * else in place. The reset first lists the folder and passes each regular file's name through the
 * name test, and only then starts deleting. A folder that cannot be read therefore loses nothing,
 * while a deletion that fails stops the run with the earlier files already gone.
 */
#include "apps/newgame/DataReset.h"

#include "engine/core/Log.h"

#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace newgame {
namespace {

bool IsOwnName(std::string_view name) {
  constexpr std::string_view kOutboxSuffix = "-outbox.jsonl";
  // An outbox past its bound leaves its older lines in NAME-outbox.1.jsonl.
  constexpr std::string_view kRotatedSuffix = "-outbox.1.jsonl";
  if (name == "ngplaydata" || name == "preferences.json") return true;
  const auto endsWith = [&](std::string_view suffix) {
    // The size must be strictly larger, so a bare "-outbox.jsonl" with no name before it does not
    // count. The test also keeps the subtraction from wrapping: "ads-outbox.jsonl" has 16
    // characters, the suffix 13, and the comparison starts at 3.
    return name.size() > suffix.size() && name.substr(name.size() - suffix.size()) == suffix;
  };
  return endsWith(kOutboxSuffix) || endsWith(kRotatedSuffix);
}

bool IsDigits(std::string_view text) {
  // Empty text is refused because all_of alone would accept it. The unsigned char parameter
  // matters, since isdigit is undefined for negative values.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

bool IsGameDataFile(const std::string& fileName) {
  if (IsOwnName(fileName)) return true;
  // An atomic write's temporary: NAME.tmpPID-COUNT.
  const auto at = fileName.rfind(".tmp");
  if (at == std::string::npos) return false;
  // For "preferences.json.tmp412-7", at is 16 and rest is "412-7", which splits into "412" and
  // "7"; the part before at must itself be one of the game's names. "412-7-1" fails, because "7-1"
  // is not all digits.
  const std::string_view rest = std::string_view(fileName).substr(at + 4);
  const auto dash = rest.find('-');
  return dash != std::string_view::npos && IsDigits(rest.substr(0, dash)) && IsDigits(rest.substr(dash + 1)) &&
         IsOwnName(std::string_view(fileName).substr(0, at));
}

bool ResetDataFolder(const std::filesystem::path& dataDir) {
  std::error_code ec;
  // Only a folder known to be absent counts as success. If the check itself fails, control goes on
  // to the listing, which reports the error.
  if (!std::filesystem::exists(dataDir, ec) && !ec) {
    engine::Log::Info(fmt::format("--reset: {} does not exist; nothing to remove", dataDir.string()));
    return true;
  }
  // Names are collected before anything is removed, because deleting entries during a directory
  // iteration leaves it unspecified whether the iterator still returns them.
  std::vector<std::string> removable;
  for (auto it = std::filesystem::directory_iterator(dataDir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    // Folders and links are never ours to remove, whatever their names.
    if (it->is_regular_file(ec) && !it->is_symlink(ec) && IsGameDataFile(it->path().filename().string()))
      removable.push_back(it->path().filename().string());
  }
  if (ec) {
    engine::Log::Error(fmt::format("--reset: the data folder {} cannot be read ({}); nothing was removed",
                                   dataDir.string(), ec.message()));
    return false;
  }
  // Directory order is unspecified; sorting makes the removal order and the log line repeatable.
  std::sort(removable.begin(), removable.end());
  std::vector<std::string> removed;
  for (const std::string& name : removable) {
    // remove gives false without an error when the file has vanished since the listing. That is
    // not a failure, and the name is still logged as removed.
    if (!std::filesystem::remove(dataDir / name, ec) && ec) {
      engine::Log::Error(fmt::format("--reset: {} cannot be removed ({}); removed before it: {}",
                                     (dataDir / name).string(), ec.message(),
                                     removed.empty() ? "nothing" : fmt::format("{}", fmt::join(removed, ", "))));
      return false;
    }
    removed.push_back(name);
  }
  if (removed.empty()) {
    engine::Log::Info(fmt::format("--reset: {} holds none of the game's files; nothing to remove", dataDir.string()));
  } else {
    engine::Log::Info(fmt::format("--reset: removed {} from {}", fmt::join(removed, ", "), dataDir.string()));
  }
  return true;
}

}  // namespace newgame
