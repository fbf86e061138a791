// The libFuzzer entry of one target; NEWGAME_FUZZ_TARGET names its function.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz_targets::NEWGAME_FUZZ_TARGET(data, size);
}
