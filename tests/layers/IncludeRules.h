#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace layers {

/// One include that breaks the layering: where it is and which rule it breaks.
struct Violation {
  std::string file;  // relative to the scanned root, with '/' separators
  int line = 0;
  std::string message;
};

/// Checks every C++ file below `root` (the source tree, or a fixture shaped like it):
/// a file includes only from its own layer and the layers below it, an engine folder only
/// from engine folders below it, and Bullet, SDL and GL headers only inside the engine
/// folders that wrap them. Paths that start with one of `skip` are left out.
std::vector<Violation> CheckIncludes(const std::filesystem::path& root, const std::vector<std::string>& skip = {});

}  // namespace layers
