// The kit's files as newgame-report reads them from outside: any bytes in an outbox or the
// preference store give a report, never a crash. The first byte picks the file.
#include "kit/cpitest/KitReport.h"

#include "engine/core/FileIO.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("newgame-fuzz-report-" + std::to_string(::getpid()));
  static const char* files[] = {"analytics-outbox.jsonl", "analytics-outbox.1.jsonl", "attribution-outbox.jsonl",
                                "preferences.json"};
  if (size == 0) return 0;
  std::filesystem::remove_all(dir);
  engine::WriteFileAtomic(dir / files[data[0] % 4], data + 1, size - 1);
  const auto report = Vantor::HyperCasual::KitReport::Read(dir, {"sess01", "", "lvlend", "lvloop", "engage"});
  report.ToText();
  report.json().dump(-1, ' ', false, engine::Json::error_handler_t::replace);
  return 0;
}
