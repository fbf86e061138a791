#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

/// The sound device as the frame loop and the sound sources see it; engine/audio opens
/// the real one (AudioOutput), so the loop needs no audio code of its own.
class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  /// Interleaved stereo samples at the clip rate, made when the device first needs them.
  using MakeSamples = std::function<std::shared_ptr<const std::vector<float>>()>;

  /// Starts a voice; returns its id for Stop. A voice started before the device is open is made
  /// (a clip converted) only once it opens, so it costs nothing before the first frame is shown.
  virtual uint64_t Start(MakeSamples samples, float volume, bool loop) = 0;
  uint64_t Start(std::shared_ptr<const std::vector<float>> samples, float volume, bool loop) {
    return Start([samples = std::move(samples)] { return samples; }, volume, loop);
  }
  virtual void Stop(uint64_t voice) = 0;
  /// Follows the application's pause.
  virtual void SetPaused(bool paused) = 0;
  /// Silences the whole mix; voices keep playing.
  virtual void SetMuted(bool muted) = 0;
};

}  // namespace engine
