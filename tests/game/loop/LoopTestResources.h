#pragma once

#include <filesystem>

namespace loop_tests {

/// Small level templates, tables and a key setting of their own, so the tests do not follow the game's content.
inline std::filesystem::path ResourceRoot() {
  return std::filesystem::path(NEWGAME_TEST_SOURCE_DIR) / "game" / "loop" / "resources";
}

}  // namespace loop_tests
