#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

/// The sound device as the frame loop and the sound sources see it; engine/audio opens
/// the real one (AudioOutput), so the loop needs no audio code of its own.
class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  /// Starts a voice; returns its id for Stop. Samples are interleaved stereo at the clip rate.
  virtual uint64_t Start(std::shared_ptr<const std::vector<float>> samples, float volume, bool loop) = 0;
  virtual void Stop(uint64_t voice) = 0;
  /// Follows the application's pause.
  virtual void SetPaused(bool paused) = 0;
  /// Silences the whole mix; voices keep playing.
  virtual void SetMuted(bool muted) = 0;
};

}  // namespace engine
