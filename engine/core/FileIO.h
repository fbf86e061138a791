#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace engine {

std::optional<std::vector<unsigned char>> ReadFileBytes(const std::filesystem::path& path);
std::optional<std::string> ReadFileText(const std::filesystem::path& path);

/// Writes a whole file through a temporary file in the same folder and a rename,
/// so a crash leaves either the old file or the new one, never half of either.
/// Creates missing folders. Throws std::runtime_error (naming the file) on failure;
/// the old file is then untouched.
void WriteFileAtomic(const std::filesystem::path& path, const void* data, size_t size);
void WriteFileAtomic(const std::filesystem::path& path, const std::string& text);

namespace detail {
/// Test seam: runs after the temporary file is complete and before the rename.
void WriteFileAtomic(const std::filesystem::path& path, const void* data, size_t size,
                     const std::function<void(const std::filesystem::path& temporary)>& beforeRename);
}  // namespace detail

}  // namespace engine
