/*
 * Writes the input to a scratch file and loads it as a recording, whose content is not checked.
 */
#include "engine/app/InputRecording.h"
#include "fuzz/FuzzTargets.h"
#include "fuzz/targets/FuzzSupport.h"

namespace fuzz_targets {

int Recording(const uint8_t* data, size_t size) {
  QuietOnce();
  const auto file = ScratchFolder() / "recording";
  WriteInput(file, data, size);
  engine::InputReplay::Load(file);
  return 0;
}

}  // namespace fuzz_targets
