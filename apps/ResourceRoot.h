#pragma once

#include <filesystem>
#include <system_error>

namespace apps {

/// The game's resource folder: installed beside the program first, else the source tree's.
inline std::filesystem::path DefaultResourceRoot() {
  std::error_code ec;
  auto exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (!ec) {
    auto beside = exe.parent_path() / "resources";
    if (std::filesystem::is_directory(beside)) return beside;
  }
  return NEWGAME_RESOURCE_DIR;
}

}  // namespace apps
