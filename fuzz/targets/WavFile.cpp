/*
 * Loads the input as a sound through the resource cache and checks the decoded samples. Input that
 * gives no clip passes.
 */
#include "engine/audio/AudioClip.h"
#include "engine/data/Resources.h"
#include "fuzz/FuzzTargets.h"
#include "fuzz/targets/FuzzSupport.h"

namespace fuzz_targets {

int WavFile(const uint8_t* data, size_t size) {
  QuietOnce();
  const auto root = ScratchFolder() / "sounds";
  WriteInput(root / "Fuzz" / "Sound.wav", data, size);
  engine::Resources resources(root, nullptr);
  if (auto clip = resources.Load<engine::AudioClip>("Fuzz/Sound")) {
    Require(clip->samples() && clip->samples()->size() % engine::AudioClip::Channels == 0, "whole frames");
    // NaN is the one float value that differs from itself.
    for (float sample : *clip->samples()) Require(sample == sample, "samples are numbers");
  }
  return 0;
}

}  // namespace fuzz_targets
