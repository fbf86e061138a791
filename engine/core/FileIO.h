#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The whole file, or nothing when it cannot be read; `reason`, when given, then says why
/// (the system's own words, "No such file or directory").
std::optional<std::vector<unsigned char>> ReadFileBytes(const std::filesystem::path& path,
                                                        std::string* reason = nullptr);
std::optional<std::string> ReadFileText(const std::filesystem::path& path, std::string* reason = nullptr);

/// Writes a whole file through a temporary file in the same folder and a rename,
/// so a crash leaves either the old file or the new one, never half of either.
/// Creates missing folders. Throws std::runtime_error (naming the file) on failure;
/// the old file is then untouched.
void WriteFileAtomic(const std::filesystem::path& path, const void* data, size_t size);
void WriteFileAtomic(const std::filesystem::path& path, const std::string& text);

/// True for the name of a temporary file that WriteFileAtomic makes ("preferences.json.tmp4242-7").
bool IsAtomicWriteLeftover(std::string_view fileName);
/// Removes the temporary files that writers killed mid-write left in `folder` (ours by name
/// only, and none of a process still running) and returns their names.
std::vector<std::string> RemoveAtomicWriteLeftovers(const std::filesystem::path& folder);

namespace detail {
/// Test seams: `beforeRename` runs after the temporary file is complete and before the rename;
/// `sync` stands in for fsync.
void WriteFileAtomic(const std::filesystem::path& path, const void* data, size_t size,
                     const std::function<void(const std::filesystem::path& temporary)>& beforeRename,
                     int (*sync)(int fd) = nullptr);
}  // namespace detail

}  // namespace engine
