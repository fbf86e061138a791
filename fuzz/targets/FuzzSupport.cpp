/*
 * Gives the fuzz targets their shared setup: a silenced log, folders made on first use and kept in
 * function statics, and a check that aborts. The resource copy lies inside the scratch folder, so
 * asking for it makes both.
 */
#include "fuzz/targets/FuzzSupport.h"

#include "engine/core/FileIO.h"
#include "engine/core/Log.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace fuzz_targets {

void QuietOnce() {
  static bool quiet = (engine::Log::SetConsoleEnabled(false), true);
  (void)quiet;
}

const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    // The process id keeps the folders of parallel runs apart.
    auto path = std::filesystem::temp_directory_path() / ("newgame-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchFolder(), ec);
    });
    return path;
  }();
  return folder;
}

const std::filesystem::path& ResourceCopy() {
  static const std::filesystem::path root = [] {
    auto path = ScratchFolder() / "resources";
    // The copy does not overwrite, so files left under the same process id would make it fail.
    std::filesystem::remove_all(path);
    std::filesystem::copy(NEWGAME_RESOURCE_DIR, path, std::filesystem::copy_options::recursive);
    return path;
  }();
  return root;
}

void WriteInput(const std::filesystem::path& file, const uint8_t* data, size_t size) {
  engine::WriteFileAtomic(file, data, size);
}

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  // Unlike assert, this also stops builds that define NDEBUG.
  std::abort();
}

}  // namespace fuzz_targets
