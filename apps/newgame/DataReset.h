#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace newgame {

/// True for the files the game keeps in its data folder: the progress file, the preference store,
/// the services' outboxes ("*-outbox.jsonl" and "*-outbox.1.jsonl"), and what an interrupted write of one of them left.
bool IsGameDataFile(const std::string& fileName);

/// Removes the game's own files from the data folder and nothing else, logging one line that names
/// what was removed. Returns false, after an error line naming the file, when one cannot be removed.
bool ResetDataFolder(const std::filesystem::path& dataDir);

}  // namespace newgame
