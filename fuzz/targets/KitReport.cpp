// The kit's files as newgame-report reads them from outside: any bytes in an outbox or the
// preference store give a report, never a crash. The first byte picks the file.
#include "engine/core/FileIO.h"
#include "fuzz/FuzzTargets.h"
#include "fuzz/targets/FuzzSupport.h"
#include "kit/cpitest/KitReport.h"

namespace fuzz_targets {

int KitReport(const uint8_t* data, size_t size) {
  QuietOnce();
  static const std::filesystem::path dir = ScratchFolder() / "report";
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

}  // namespace fuzz_targets
