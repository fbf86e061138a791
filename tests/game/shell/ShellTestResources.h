#pragma once

#include <filesystem>

namespace shell_tests {

/// Small level templates, tables and a key setting of their own, so the tests do not follow the game's content.
inline std::filesystem::path ResourceRoot() {
  return std::filesystem::path(NEWGAME_TEST_SOURCE_DIR) / "game" / "shell" / "resources";
}

}  // namespace shell_tests
