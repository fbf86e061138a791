// Input recordings from outside: a damaged one is refused with a warning.
#include "engine/app/InputRecording.h"
#include "engine/core/FileIO.h"
#include "engine/core/Log.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (engine::Log::SetConsoleEnabled(false), true);
  (void)quiet;
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("newgame-fuzz-recording-" + std::to_string(::getpid()));
  engine::WriteFileAtomic(file, data, size);
  engine::InputReplay::Load(file);
  return 0;
}
